#include "export/clocking_time.h"

#include <algorithm>

#include <QDate>

#include "base/value_helpers.h"
#include "export/line_checks.h"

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

// One or two digits at `pos` as a number; false when there are none or more than two.
bool readPart(QByteArrayView text, qsizetype& pos, int& value) {
    const qsizetype start = pos;
    value = 0;
    while (pos < text.size() && isDigit(text[pos]) && pos - start < 3)
        value = value * 10 + (text[pos++] - '0');
    return pos > start && pos - start <= 2;
}

// "H:M" or "H:M:S" with one or two digits a part, the seconds perhaps with a fraction.
bool readParts(QByteArrayView text, ClockingTime& time, bool& fraction) {
    qsizetype pos = 0;
    if (!readPart(text, pos, time.hour) || pos >= text.size() || text[pos++] != ':' ||
        !readPart(text, pos, time.minute))
        return false;
    time.second = 0;
    fraction = false;
    if (pos == text.size())
        return true;
    if (text[pos++] != ':' || !readPart(text, pos, time.second))
        return false;
    if (pos < text.size() && text[pos] == '.') {
        const qsizetype digits = ++pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        fraction = pos > digits;
        if (!fraction)
            return false;
    }
    return pos == text.size();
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

// The clocks' own form, "hh:mm:ss" in digits, read at once.
bool readDigitTime(QByteArrayView text, ClockingTime& time) {
    if (!isDigitTime(text))
        return false;
    const auto number = [&text](qsizetype at) {
        return (text[at] - '0') * 10 + text[at + 1] - '0';
    };
    time = {number(0), number(3), number(6)};
    return true;
}

TimeReading judged(ClockingTime& time, int halfOfDay, bool fraction) {
    if (halfOfDay != 0) {
        if (time.hour < 1 || time.hour > 12)
            return TimeReading::PastTheDay;
        time.hour = time.hour % 12 + (halfOfDay == 2 ? 12 : 0);
    }
    if (time.hour == 24 && time.minute == 0 && time.second == 0 && !fraction && halfOfDay == 0) {
        time = {};
        return TimeReading::EndOfDay;
    }
    // A leap second ends a minute 59; any other second 60 is no time.
    if (time.second == 60 && time.hour <= 23 && time.minute == 59)
        return TimeReading::LeapSecond;
    if (time.hour > 23 || time.minute > 59 || time.second > 59)
        return TimeReading::PastTheDay;
    return TimeReading::Read;
}

} // namespace

ClockingDate readDateText(QByteArrayView text) {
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

TimeReading readTimeText(QByteArrayView text, ClockingTime& time) {
    time = {};
    if (readDigitTime(text, time))
        return judged(time, 0, false);
    text = trimmedOfBlanks(text);
    if (text.isEmpty())
        return TimeReading::Empty;
    const int halfOfDay = takeHalfOfDay(text);
    for (const char c : text) {
        if (isBlank(c))
            return TimeReading::BlankInside;
    }
    bool fraction = false;
    if (!readParts(text, time, fraction)) {
        time = {};
        return TimeReading::Unreadable;
    }
    return judged(time, halfOfDay, fraction);
}

QLatin1StringView readClockingMoment(const ClockingLine& line, ClockingMoment& moment) {
    if (!line.date().valid)
        return NoValidDate;
    moment.date = line.date();
    switch (readTimeText(line.field(5), moment.time)) {
    case TimeReading::Read:
        return {};
    case TimeReading::EndOfDay: {
        const QDate next = QDate(moment.date.year, moment.date.month, moment.date.day).addDays(1);
        moment.date = {next.isValid(), next.year(), next.month(), next.day()};
        return moment.date.valid ? QLatin1StringView() : NoValidDate;
    }
    case TimeReading::Empty:
        return NoTime;
    case TimeReading::BlankInside:
        return BlankInsideTime;
    case TimeReading::LeapSecond:
        return LeapSecondTime;
    case TimeReading::PastTheDay:
        return NoTimeOfDay;
    case TimeReading::Unreadable:
        break;
    }
    return TimeNotHoursAndMinutes;
}

} // namespace kl::exporting
