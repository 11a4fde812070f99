#include "base/time_of_day.h"

#include <QLocale>

#include "base/value_helpers.h"

namespace kl::base {

namespace {

// The 24-hour forms "H:mm" and "H:mm:ss" the settings files hold, read without the locale's
// date-time parser, which costs a program's start more than the rest of a settings key's read;
// nothing for any other text, which the parser then reads.
std::optional<QTime> plainTimeOfDay(QStringView text) {
    const auto digit = [&](qsizetype at) {
        return at < text.size() && text[at] >= u'0' && text[at] <= u'9' ? text[at].unicode() - u'0'
                                                                        : -1;
    };
    const qsizetype hourDigits = digit(1) >= 0 ? 2 : 1;
    const int hour = hourDigits == 2 ? digit(0) * 10 + digit(1) : digit(0);
    const qsizetype minuteAt = hourDigits + 1;
    if (digit(0) < 0 || text.size() <= minuteAt || text[hourDigits] != u':' ||
        digit(minuteAt) < 0 || digit(minuteAt + 1) < 0)
        return std::nullopt;
    const int minute = digit(minuteAt) * 10 + digit(minuteAt + 1);
    int second = 0;
    const qsizetype secondAt = minuteAt + 3;
    if (text.size() == secondAt + 2 && text[minuteAt + 2] == u':' && digit(secondAt) >= 0 &&
        digit(secondAt + 1) >= 0)
        second = digit(secondAt) * 10 + digit(secondAt + 1);
    else if (text.size() != minuteAt + 2)
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QTime(hour, minute, second);
}

} // namespace

std::optional<QTime> timeOfDayFromText(const QString& text) {
    const QString trimmed = trimBlanks(text);
    if (const std::optional<QTime> plain = plainTimeOfDay(trimmed))
        return plain;
    for (const char* format : {"H:mm", "H:mm:ss", "h:mm AP", "h:mm:ss AP"}) {
        const QTime time = QLocale::c().toTime(trimmed, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return std::nullopt;
}

} // namespace kl::base
