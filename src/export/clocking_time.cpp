#include "export/clocking_time.h"

#include <algorithm>

#include <QDate>

#include "base/value_helpers.h"

namespace kl::exporting {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedOfBlanks(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The half of the day an "AM" or "PM" at the end of `text` names, taken off the text with the
// blanks before it: 0 for none, 1 for AM, 2 for PM.
int takeHalfOfDay(QByteArrayView& text) {
    if (text.size() < 2 || (text.back() & ~0x20) != 'M')
        return 0;
    const char letter = char(text[text.size() - 2] & ~0x20);
    if (letter != 'A' && letter != 'P')
        return 0;
    text = trimmedOfBlanks(text.first(text.size() - 2));
    return letter == 'A' ? 1 : 2;
}

// A part at `pos`: digits with blanks around them, as a number (any value past 99 read as
// 100, which no time has); false when it has no digits.
TimeReading readPart(QByteArrayView text, qsizetype& pos, int& value) {
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const qsizetype start = pos;
    value = 0;
    while (pos < text.size() && isDigit(text[pos]))
        value = std::min(value * 10 + (text[pos++] - '0'), 100);
    if (pos == start)
        return TimeReading::Unreadable;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    if (pos < text.size() && isDigit(text[pos]))
        return TimeReading::BlankInside;
    return TimeReading::Read;
}

// "H:M" or "H:M:S", the seconds perhaps with a fraction or a bare dot; `fraction` tells whether
// a fraction had digits.
TimeReading readParts(QByteArrayView text, TimeText& read, int (&parts)[3], bool& fraction) {
    qsizetype pos = 0;
    int count = 0;
    while (true) {
        if (const TimeReading part = readPart(text, pos, parts[count]); part != TimeReading::Read)
            return part;
        ++count;
        if (pos == text.size() || count == 3 || text[pos] != ':')
            break;
        ++pos;
    }
    if (count == 3 && pos < text.size() && text[pos] == '.') {
        const qsizetype digits = ++pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        fraction = pos > digits;
    }
    if (count < 2 || pos != text.size())
        return TimeReading::Unreadable;
    read.twoParts = count == 2;
    return TimeReading::Read;
}

// Every month of every year but 0 has its first 28 days: only a later day asks the calendar.
bool isValidDate(const ClockingDate& date) {
    if (date.year != 0 && date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 28)
        return true;
    return QDate::isValid(date.year, date.month, date.day);
}

// Reads 1 to `maxDigits` (at most 9) digits from `pos`; false when there are none or too
// many. Only the first `maxDigits` count towards `value`, so a long run of digits cannot
// overflow it.
bool readDigits(QByteArrayView text, qsizetype& pos, int maxDigits, int& value) {
    const qsizetype start = pos;
    value = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (pos - start < maxDigits)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    const qsizetype digits = pos - start;
    return digits > 0 && digits <= maxDigits;
}

// The common form "d/m/yyyy", read without the general date reader's cost. False when the
// text does not have this form at all, so other forms can still go to the general reader.
bool readDayFirstDate(QByteArrayView text, ClockingDate& date) {
    // Nearly every clocking's date has the clocks' own form, "dd/mm/yyyy", read at once.
    if (text.size() == 10 && text[2] == '/' && text[5] == '/' &&
        std::all_of(text.begin(), text.begin() + 2, isDigit) &&
        std::all_of(text.begin() + 3, text.begin() + 5, isDigit) &&
        std::all_of(text.begin() + 6, text.end(), isDigit)) {
        const auto number = [&text](qsizetype from, qsizetype to) {
            int value = 0;
            for (qsizetype at = from; at < to; ++at)
                value = value * 10 + (text[at] - '0');
            return value;
        };
        date = {false, number(6, 10), number(3, 5), number(0, 2)};
        date.valid = isValidDate(date);
        return true;
    }
    qsizetype pos = 0;
    if (!readDigits(text, pos, 2, date.day) || pos >= text.size() || text[pos++] != '/')
        return false;
    if (!readDigits(text, pos, 2, date.month) || pos >= text.size() || text[pos++] != '/')
        return false;
    const qsizetype yearStart = pos;
    if (!readDigits(text, pos, 4, date.year) || pos - yearStart != 4 || pos != text.size())
        return false;
    date.valid = isValidDate(date);
    return true;
}

// `parts` (hour, minute, second) judged as a time of day, `halfOfDay` as takeHalfOfDay gives it.
TimeReading judged(const int (&parts)[3], int halfOfDay, bool wholeSecond, TimeText& read) {
    int hour = parts[0];
    const int minute = parts[1];
    const int second = parts[2];
    if (halfOfDay != 0) {
        // Hour 0 AM is the hour 12 AM names; 0 PM names no hour.
        if (hour > 12 || (hour == 0 && halfOfDay == 2))
            return TimeReading::PastTheDay;
        hour = hour % 12 + (halfOfDay == 2 ? 12 : 0);
    }
    if (hour == 24 && minute == 0 && second == 0 && wholeSecond && halfOfDay == 0)
        return TimeReading::EndOfDay;
    // A leap second ends a minute 59; any other second 60 is no time.
    if (second == 60 && hour <= 23 && minute == 59)
        return TimeReading::LeapSecond;
    if (hour > 23 || minute > 59 || second > 59)
        return TimeReading::PastTheDay;
    read.hour = quint8(hour);
    read.minute = quint8(minute);
    read.second = quint8(second);
    return TimeReading::Read;
}

} // namespace

ClockingDate readAnyDateText(QByteArrayView text) {
    ClockingDate date;
    if (readDayFirstDate(text, date))
        return date;
    bool valid = false;
    const QDate read = base::funcStrToDate(QString::fromLatin1(text), valid).date();
    if (valid)
        date = {true, read.year(), read.month(), read.day()};
    else
        date = {};
    return date;
}

TimeText readAnyTimeText(QByteArrayView text) {
    TimeText read;
    int parts[3] = {};
    text = trimmedOfBlanks(text);
    if (text.isEmpty())
        return read;
    const int halfOfDay = takeHalfOfDay(text);
    read.halfOfDay = halfOfDay != 0;
    bool fraction = false;
    read.reading = readParts(text, read, parts, fraction);
    if (read.reading == TimeReading::Read)
        read.reading = judged(parts, halfOfDay, !fraction, read);
    return read;
}

} // namespace kl::exporting
