/*
 * Reads delimited clocking rows into fields and turns one clocking line's fields into a
 * TransactionRecord. blnParseRow splits a row. subInputTransactionAdd checks the card, then the
 * date through readClockingDate, then the time through readClockingTime, and returns the first
 * refusal it meets; it appends a record only when all three pass. refusalText gives each refusal
 * the words written to the reject file.
 */
#include "external_db/clocking_fields.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include "base/value_helpers.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

// Only spaces are trimmed, not tabs: "ab  " becomes "ab".
QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Pads with empty strings so `index` exists; entries above it stay until blnParseRow clears them.
void store(QStringList& fields, qint32 index, const QString& field) {
    while (fields.size() <= index)
        fields.append(QString());
    fields[index] = withoutTrailingBlanks(field);
}

bool readNumber(const QString& text, qint32& value) {
    bool valid = false;
    value = base::lngStrToLong(text, valid);
    return valid;
}

// Years below 100 follow the program's two-digit window, as the date reader does.
int widenedYear(int year) {
    if (year >= 100)
        return year;
    // The window: 29 becomes 2029, 30 becomes 1930, and 100 or more is kept as written.
    return year < 30 ? 2000 + year : 1900 + year;
}

} // namespace

bool readClockingDate(const QString& text, QDate& date) {
    const qsizetype firstSlash = text.indexOf(u'/');
    if (firstSlash < 0)
        return false;
    const QString rest = text.mid(firstSlash + 1);
    const qsizetype secondSlash = rest.indexOf(u'/');
    if (secondSlash < 0)
        return false;
    qint32 day = 0, month = 0, year = 0;
    if (!readNumber(text.left(firstSlash), day) || !readNumber(rest.left(secondSlash), month) ||
        !readNumber(rest.mid(secondSlash + 1), year) || year < 0 || year > 9999)
        return false;
    date = QDate(widenedYear(year), month, day);
    return date.isValid();
}

bool readClockingTime(const QString& text, QTime& time) {
    const qsizetype firstColon = text.indexOf(u':');
    if (firstColon < 0)
        return false;
    const QString rest = text.mid(firstColon + 1);
    const qsizetype secondColon = rest.indexOf(u':');
    // Without a second colon the whole rest is the minute and the second is 0: "7:05" reads as
    // 07:05:00.
    const QString minuteText = secondColon < 0 ? rest : rest.left(secondColon);
    const QString secondText = secondColon < 0 ? u"0"_s : rest.mid(secondColon + 1);
    qint32 hour = 0, minute = 0, second = 0;
    if (!readNumber(text.left(firstColon), hour) || !readNumber(minuteText, minute) ||
        !readNumber(secondText, second))
        return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    time = QTime(hour, minute, second);
    return true;
}

void blnParseRow(const QString& row, QString separator, QString quote, QStringList& fields,
                 qint32& lastIndex) {
    if (separator.isEmpty())
        separator = u","_s;
    if (quote.isEmpty())
        quote = u"\""_s;
    // Only the first character of each is used, compared in lower case like every row character.
    const QChar sep = separator[0].toLower();
    const QChar quoteChar = quote[0].toLower();
    lastIndex = -1;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        // Set on the first character, so a non-empty row yields at least one field; an empty row
        // leaves -1.
        if (lastIndex < 0)
            lastIndex = 0;
        const QChar c = row[i];
        const QChar lower = c.toLower();
        if (lower == sep && !inQuotes) {
            store(fields, lastIndex, field);
            ++lastIndex;
            field.clear();
        } else if (lower == quoteChar && !inQuotes && field.isEmpty()) {
            inQuotes = true;
        } else if (lower == quoteChar && inQuotes &&
                   (i + 1 == row.size() || row[i + 1].toLower() == sep)) {
            inQuotes = false;
        } else {
            field += c;
        }
    }
    // The last field has no separator after it, so it is stored here.
    if (lastIndex >= 0)
        store(fields, lastIndex, field);
    // Entries left from an earlier, longer row are emptied.
    for (qsizetype i = lastIndex + 1; i < fields.size(); ++i)
        fields[i].clear();
}

QLatin1StringView refusalText(ClockingRefusal refusal) {
    switch (refusal) {
    case ClockingRefusal::None:
        return {};
    case ClockingRefusal::CardNotANumber:
        return "card number is not a whole number"_L1;
    case ClockingRefusal::DateNotValid:
        return "date is not a day of the calendar"_L1;
    case ClockingRefusal::TimeNotValid:
        return "time is not a time of day"_L1;
    case ClockingRefusal::WrongFieldCount:
        return "line does not have 10 or 11 fields"_L1;
    }
    return {};
}

ClockingRefusal subInputTransactionAdd(const ClockingFields& fields, const QString& rawLine,
                                       std::vector<model::TransactionRecord>& table) {
    qint32 card = 0;
    // Field 3 (index 2) is the card.
    if (!readNumber(fields[2], card))
        return ClockingRefusal::CardNotANumber;
    QDate date;
    if (!readClockingDate(fields[3], date))
        return ClockingRefusal::DateNotValid;
    QTime exactTime;
    if (!readClockingTime(fields[4], exactTime))
        return ClockingRefusal::TimeNotValid;
    // Seconds are dropped: 08:15:59 becomes 08:15, and MinutesOfDay becomes 495.
    const QTime time(exactTime.hour(), exactTime.minute());

    model::TransactionRecord& entry = table.emplace_back();
    entry.ClockId = fields[0];
    entry.SerialNumber = fields[0];
    entry.Direction = fields[1];
    entry.CardId = fields[2];
    // The C locale keeps English month abbreviations whatever the user's locale, for example
    // 05-Mar-2024.
    entry.DateText = QLocale::c().toString(date, u"dd-MMM-yyyy"_s);
    entry.TimeText = time.toString(u"HH:mm"_s);
    entry.CardNumber = card;
    entry.DateTime = QDateTime(date, time);
    entry.DateOnly = date;
    entry.MinutesOfDay = time.hour() * 60 + time.minute();
    // Fields 6 to 11 (indices 5 to 10) fill ExtraField 1 to 6.
    for (int i = 1; i <= 6; ++i)
        entry.ExtraField[i] = fields[4 + i];
    entry.RawLine = rawLine;
    return ClockingRefusal::None;
}

} // namespace kl::external_db
