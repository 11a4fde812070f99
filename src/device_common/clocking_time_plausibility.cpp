#include "device_common/clocking_time_plausibility.h"

namespace kl::device_common {

namespace {

using namespace Qt::StringLiterals;

// Clocks count from 2000; a record of that year is the counter at rest, not a clocking.
constexpr qint32 FirstClockingYear = 2001;
// How far a clock's time may run ahead of ours: it keeps the time of its own zone, up to 26
// hours from ours, and it drifts by minutes.
constexpr qint64 MostClockLeadSeconds = 36 * 3600;

QString padded(qint32 value, qint32 width) {
    return u"%1"_s.arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

ClockMoment clockMomentOf(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return {date.year(), date.month(), date.day(), clock.hour(), clock.minute(), clock.second()};
}

QString clockMomentText(const ClockMoment& time) {
    return padded(time.day, 2) + u'/' + padded(time.month, 2) + u'/' + padded(time.year, 4) + u' ' +
           padded(time.hour, 2) + u':' + padded(time.minute, 2) + u':' + padded(time.second, 2);
}

ClockMoment latestPlausibleTime(const QDateTime& now) {
    return clockMomentOf(now.addSecs(MostClockLeadSeconds));
}

QString implausibleTimeReason(const ClockMoment& time, const ClockMoment& latest) {
    if (time.year < FirstClockingYear)
        return u"the time %1, before %2"_s.arg(clockMomentText(time)).arg(FirstClockingYear);
    if (time > latest)
        return u"the time %1, more than %2 hours ahead of this computer's clock"_s
            .arg(clockMomentText(time))
            .arg(MostClockLeadSeconds / 3600);
    return {};
}

} // namespace kl::device_common
