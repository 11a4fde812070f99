/*
 * Parses typed date-time text. funcStrToDate splits the text at the first blank followed by "h:"
 * or "hh:", gives the part before it to readDate and the rest to readTime, and returns the fixed
 * NoDate with valid false when either part fails. readDate tries its three patterns in order.
 */
#include "app/value_conversion.h"

#include <QRegularExpression>

namespace kl::app {

namespace {

const QDateTime NoDate(QDate(1980, 1, 1), QTime(0, 0));

int fullYear(const QString& digits) {
    const int year = digits.toInt();
    if (digits.size() > 2)
        return year;
    // Two digits pivot at 30, so "24" gives 2024 and "85" gives 1985; three or four digits are
    // taken as written.
    return year < 30 ? 2000 + year : 1900 + year;
}

// 1 to 12 for an English month name or its first three letters or more; 0 otherwise.
int monthFromName(const QString& name) {
    static const QStringList months{"january",   "february", "march",    "april",
                                    "may",       "june",     "july",     "august",
                                    "september", "october",  "november", "december"};
    const QString lower = name.toLower();
    for (int i = 0; i < months.size(); ++i)
        if (lower.size() >= 3 && months[i].startsWith(lower))
            return i + 1;
    return 0;
}

QDate readDate(const QString& text) {
    static const QRegularExpression dayFirst(
        QStringLiteral(R"(^(\d{1,2})([/.-])(\d{1,2})\2(\d{4}|\d{2})$)"));
    static const QRegularExpression yearFirst(
        QStringLiteral(R"(^(\d{4})([/.-])(\d{1,2})\2(\d{1,2})$)"));
    static const QRegularExpression monthNamed(
        QStringLiteral(R"(^(\d{1,2})[ /-]([A-Za-z]{3,})[ /-](\d{4}|\d{2})$)"));

    if (const auto m = dayFirst.match(text); m.hasMatch())
        return QDate(fullYear(m.captured(4)), m.captured(3).toInt(), m.captured(1).toInt());
    if (const auto m = yearFirst.match(text); m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (const auto m = monthNamed.match(text); m.hasMatch()) {
        const int month = monthFromName(m.captured(2));
        if (month > 0)
            return QDate(fullYear(m.captured(3)), month, m.captured(1).toInt());
    }
    return QDate();
}

// An empty text is midnight; anything that is not a time of day is invalid.
QTime readTime(const QString& text) {
    if (text.isEmpty())
        return QTime(0, 0);
    static const QRegularExpression timeOfDay(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$)"));
    const auto m = timeOfDay.match(text);
    if (!m.hasMatch())
        return QTime();
    int hour = m.captured(1).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return QTime();
        // hour % 12 maps 12 AM to 0 and 12 PM to 12, so "12:30 AM" gives 00:30 and "1:45 PM" gives
        // 13:45.
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    // Missing seconds read as 0; an hour above 23 or a minute above 59 makes QTime invalid.
    return QTime(hour, m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

QDateTime funcStrToDate(const QString& text, bool& valid) {
    valid = false;
    const QString trimmed = text.trimmed();
    // Only a blank just before a time counts as the split, so "31 December 2024" keeps its blanks
    // in the date part.
    const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral(R"(\s\d{1,2}:)")));
    const QDate date = readDate(blank < 0 ? trimmed : trimmed.left(blank));
    const QTime time = readTime(blank < 0 ? QString() : trimmed.mid(blank).trimmed());
    if (!date.isValid() || !time.isValid())
        return NoDate;
    valid = true;
    return QDateTime(date, time);
}

} // namespace kl::app
