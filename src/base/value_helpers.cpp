/*
 * Turns texts from settings, boxes and clock replies into numbers, dates, times and flags, and
 * writes times and dates back as text. Most numeric readers go through numericValue, which checks
 * the text's shape with isPlainNumber before the C locale converts it, so group separators, words
 * such as "inf" and trailing letters never pass. lngStrToLong tries the cheaper digits-only reader
 * first. funcStrToDate tries the fixed general layout by hand before a list of day-first formats,
 * then moves two-digit years into a century window. Nothing throws: a failed reading gives a
 * fall-back value with a false flag, or an empty optional.
 */
#include "base/value_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <QLocale>

namespace kl::base {

namespace {

// Built once, on first use, and returned by reference; funcStrToDate returns copies of it for
// empty or unreadable text.
const QDateTime& fallbackDate() {
    static const QDateTime date(QDate(1980, 1, 1), QTime(0, 0));
    return date;
}

// Whether `text` is written as a plain decimal number: an optional sign, digits with at most
// one decimal point (at least one digit in all), and an optional exponent.
bool isPlainNumber(QStringView text) {
    // Example: "-.5e3" skips the sign, finds no digit before the point and one after it, then
    // reads the exponent "3", so it is plain; "e5" and "5e" are not.
    qsizetype at = 0;
    const auto isDigitAt = [&](qsizetype i) {
        return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
    };
    const auto skipSign = [&] {
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
    };
    skipSign();
    qsizetype digits = 0;
    for (; isDigitAt(at); ++at)
        ++digits;
    if (at < text.size() && text[at] == u'.') {
        for (++at; isDigitAt(at); ++at)
            ++digits;
    }
    // A lone sign or "." has no digit and is refused, while ".5" and "5." each count one digit and
    // pass.
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        skipSign();
        // An exponent marker needs at least one digit after its optional sign, so "5e+" is
        // refused.
        if (!isDigitAt(at))
            return false;
        while (isDigitAt(at))
            ++at;
    }
    // Any character left over is refused, including a blank, which is why numericValue trims
    // first.
    return at == text.size();
}

// The number a numeric text stands for, or nothing.
std::optional<double> numericValue(const QString& text) {
    // QString::trimmed removes every kind of whitespace, so "\t5\n" is numeric here, unlike
    // trimBlanks, which removes spaces only.
    const QString trimmed = text.trimmed();
    if (!isPlainNumber(trimmed))
        return std::nullopt;
    bool ok = false;
    // The C locale keeps "." as the decimal point whatever the user's locale is; the shape check
    // has already ruled out anything else it might accept.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // A well-shaped text can still be too large, as "1e400" is; it gives nothing whether the
    // conversion reports a failure or returns infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Two-digit years read as 1900 to 1999; dates before 1930 belong to the next century.
QDateTime withCenturyWindow(const QDateTime& parsed, const QString& format) {
    // Example: "11/12/26" parses as 1926, which is below 1930, so it becomes 2026; "11/12/45"
    // stays 1945. A match on a "yyyy" format is never moved, even when its year is 1925.
    if (format.contains(QLatin1String("yyyy")) || parsed.date().year() >= 1930)
        return parsed;
    return parsed.addYears(100);
}

// The date and time of a text shaped "d/M/yyyy H:m:s" with one or two digits in each field but
// the year's four, as the program writes them ("dd/MM/yyyy HH:mm:ss"), read without the
// date-time parser, whose set-up costs a program's start more than reading the rest of its
// settings; nothing for any other text, or for a time the local clock skips, which the parser
// then reads.
std::optional<QDateTime> plainGeneralDateTime(QStringView text) {
    qsizetype at = 0;
    // The number of the next run of `fewest` to `most` digits, which `separator` ends (0: the
    // text's end); -1 when there is none.
    const auto field = [&](int fewest, int most, char16_t separator) {
        int value = 0;
        int digits = 0;
        // The loop stops at `most` digits, so a day written "123/" reads 12, then finds '3' where
        // the '/' should be and gives -1.
        for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9' && digits < most;
             ++at, ++digits)
            value = value * 10 + (text[at].unicode() - u'0');
        const bool ended =
            separator ? at < text.size() && text[at] == separator : at == text.size();
        if (digits < fewest || !ended)
            return -1;
        // Steps past the separator so the next field starts on its first digit; after the seconds
        // this goes one past the end, but no further field is read.
        ++at;
        return value;
    };
    const int day = field(1, 2, u'/');
    // Each field is read only when the one before it succeeded, because `at` has to sit just after
    // the previous separator.
    const int month = day < 0 ? -1 : field(1, 2, u'/');
    const int year = month < 0 ? -1 : field(4, 4, u' ');
    const int hour = year < 0 ? -1 : field(1, 2, u':');
    const int minute = hour < 0 ? -1 : field(1, 2, u':');
    // Separator 0 means the seconds must end the text, so any trailing character sends it to the
    // format loop.
    const int second = minute < 0 ? -1 : field(1, 2, 0);
    if (second < 0)
        return std::nullopt;
    // A field that is well formed but out of range, as 30/2/2026 is, gives an invalid date here
    // and nothing is returned.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime stamp(date, time);
    // Comparing the stamp's date and time with those requested catches a stamp that the local
    // clock moved.
    if (!stamp.isValid() || stamp.date() != date || stamp.time() != time)
        return std::nullopt;
    return stamp;
}

// The value of a text of nothing but a few digits, as stored numbers nearly always are, without
// the general reading through a double: a download reads the clock's numbers on every request.
std::optional<qint32> plainDigitsValue(const QString& text) {
    // Nine digits always fit 32 bits.
    constexpr qsizetype MostDigits = 9;
    // Example: "1234567890" has ten digits and goes to the general reader; an empty text goes
    // there too, and it fails the shape check.
    if (text.isEmpty() || text.size() > MostDigits)
        return std::nullopt;
    qint32 value = 0;
    for (const QChar c : text) {
        // A sign, a blank or a decimal point also leaves the text to the general reader in
        // lngStrToLong.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

bool blnIsNumericText(const QString& text) {
    return numericValue(text).has_value();
}

QString trimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    // This loop stops at `first`, so a text of blanks only gives an empty result.
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool blnIsBlankText(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); });
}

QDateTime funcStrToDate(QString text, bool& valid) {
    valid = false;
    // simplified collapses inner runs of whitespace to one space, so "11/12/2026   14:05" still
    // matches the " H:m" form.
    text = text.trimmed().simplified();
    if (text.isEmpty())
        return fallbackDate();
    // The layout strGeneralDateTime writes is read here without going through the general parser.
    if (const std::optional<QDateTime> plain = plainGeneralDateTime(text)) {
        valid = true;
        return *plain;
    }
    // The first form that parses wins; each date form is tried with every time form, date-only
    // first, and "yyyy-M-d" is the only year-first form.
    static const QStringList dateForms = {QStringLiteral("d/M/yyyy"),   QStringLiteral("d/M/yy"),
                                          QStringLiteral("d-M-yyyy"),   QStringLiteral("d-M-yy"),
                                          QStringLiteral("d-MMM-yyyy"), QStringLiteral("d-MMM-yy"),
                                          QStringLiteral("d MMM yyyy"), QStringLiteral("yyyy-M-d")};
    // The empty time form matches a date on its own; the "AP" forms read 12-hour times with AM or
    // PM.
    static const QStringList timeForms = {QString(), QStringLiteral(" H:m"),
                                          QStringLiteral(" H:m:s"), QStringLiteral(" h:m AP"),
                                          QStringLiteral(" h:m:s AP")};
    for (const QString& dateForm : dateForms) {
        for (const QString& timeForm : timeForms) {
            const QString format = dateForm + timeForm;
            const QDateTime parsed = QDateTime::fromString(text, format);
            if (parsed.isValid()) {
                valid = true;
                // The format is passed along so a four-digit year is never moved by the century
                // window.
                return withCenturyWindow(parsed, format);
            }
        }
    }
    return fallbackDate();
}

QString strGeneralDateTime(const QDateTime& at) {
    // The C locale keeps the digits and separators fixed, so the result matches the layout that
    // funcStrToDate reads directly.
    return QLocale::c().toString(at, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

void appendDigits(QString& text, int value, int width) {
    const qsizetype at = text.size();
    // The text is grown first and then filled from the right. Example: 123 with width 2 puts 3 in
    // the last place, then 2, giving "23".
    text.resize(at + width);
    // Written through one pointer: indexing the text checks its sharing at every digit.
    QChar* const digits = text.data() + at;
    for (int place = width - 1; place >= 0; --place, value /= 10)
        digits[place] = QLatin1Char(char('0' + value % 10));
}

QString strTimeOfDay(const QTime& time) {
    QString text;
    // "HH:mm:ss" is eight characters, so appending never reallocates.
    text.reserve(8);
    appendDigits(text, time.hour(), 2);
    text += u':';
    appendDigits(text, time.minute(), 2);
    text += u':';
    appendDigits(text, time.second(), 2);
    return text;
}

bool blnStrToBool(const QString& text) {
    static const QStringList trueWords = {QStringLiteral("TRUE"), QStringLiteral("T"),
                                          QStringLiteral("Yes"), QStringLiteral("Y"),
                                          QStringLiteral("1")};
    return trueWords.contains(text, Qt::CaseInsensitive);
}

int subBoolToCheckBox(bool value) {
    return value ? 1 : 0;
}

void subCheckBoxToBool(const QString& checkValue, bool& value) {
    const std::optional<double> number = numericValue(checkValue);
    // Only exactly 1 counts as true, so "1.0" and " 1 " read true and "2" reads false; text that
    // is not a number returns before `value` is touched.
    if (number)
        value = *number == 1.0;
}

void subTimeValidate(const QString& text, bool is24Hour, bool dotAllowed, bool& valid,
                     qint32& minutes) {
    valid = true;
    minutes = 0;
    QString hoursPart = text;
    QString minutesPart = QStringLiteral("0");
    // The dot is looked for first, so with `dotAllowed` "8.30:00" splits at the dot.
    qsizetype separator = text.indexOf(QLatin1Char('.'));
    // A dot without `dotAllowed` is refused even when the text also holds a colon.
    if (separator >= 0 && !dotAllowed) {
        valid = false;
        return;
    }
    if (separator < 0)
        separator = text.indexOf(QLatin1Char(':'));
    if (separator >= 0) {
        // The hours are the text before the first separator and the minutes are everything after
        // it, so "8:30:15" gives minutes "30:15", which is not numeric and fails.
        hoursPart = text.left(separator).trimmed();
        minutesPart = text.mid(separator + 1).trimmed();
        if (hoursPart.isEmpty())
            hoursPart = QStringLiteral("0");
        if (minutesPart.isEmpty())
            minutesPart = QStringLiteral("0");
    }
    // Without `is24Hour`, hours up to 47 are accepted.
    const qint32 hourLimit = is24Hour ? 24 : 48;
    // Example with a dot: "8.5" gives 8 hours and 5 minutes, 485, not half past eight; with no
    // separator the whole text, "8", is the hours.
    const qint32 hours = lngStrToLong(hoursPart, valid);
    if (!valid || hours < 0 || hours >= hourLimit) {
        valid = false;
        return;
    }
    const qint32 minutesOfHour = lngStrToLong(minutesPart, valid);
    if (!valid || minutesOfHour < 0 || minutesOfHour > 59) {
        valid = false;
        return;
    }
    // The largest result is 47 * 60 + 59 = 2879.
    minutes = hours * 60 + minutesOfHour;
}

qint32 lngStrToLong(QString text, bool& valid) {
    // Plain digit texts, the usual case, skip the double conversion entirely.
    if (const std::optional<qint32> digits = plainDigitsValue(text)) {
        valid = true;
        return *digits;
    }
    valid = false;
    const std::optional<double> number = numericValue(text);
    if (!number)
        return -1;
    // nearbyint follows the default rounding mode, which sends halves to the even number: "2.5"
    // gives 2 and "3.5" gives 4.
    const double whole = std::nearbyint(*number);
    // The range check comes before the cast, so the cast is always defined; "3e9" gives -1 with
    // `valid` false.
    if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
        return -1;
    valid = true;
    return static_cast<qint32>(whole);
}

std::optional<qint16> wholeNumber16(const QString& text) {
    bool valid = false;
    const qint32 number = lngStrToLong(text, valid);
    // "40000" is a valid 32-bit number, but it is out of this range and gives nothing.
    if (!valid || number < std::numeric_limits<qint16>::min() ||
        number > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(number);
}

bool blnValidIPAddress(QString text) {
    // The text is split at every dot, so "1..2.3" holds an empty part and "1.2.3" has only three
    // parts.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || !blnIsNumericText(part))
            return false;
    }
    return true;
}

double funcStrToDouble(QString text, bool& valid) {
    const std::optional<double> number = numericValue(text);
    valid = number.has_value();
    return number.value_or(-1.0);
}

void funcHexDigitValue(const QString& text, quint8& value) {
    if (text.size() != 1)
        return;
    // Example: "c" gives 12; "g" and "12" leave `value` as it was.
    const char16_t c = text.at(0).unicode();
    if (c >= u'0' && c <= u'9')
        value = static_cast<quint8>(c - u'0');
    else if (c >= u'a' && c <= u'f')
        value = static_cast<quint8>(c - u'a' + 10);
    else if (c >= u'A' && c <= u'F')
        value = static_cast<quint8>(c - u'A' + 10);
}

bool isAsciiDigits(QStringView text) {
    // An empty text is refused here, whereas isHexDigits accepts it because all_of holds on an
    // empty range.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isHexDigits(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

} // namespace kl::base
