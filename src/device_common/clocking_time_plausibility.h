#pragma once

#include <QDateTime>
#include <QString>

namespace kl::device_common {

// A moment as a clock shows it: calendar parts in the clock's own time, no time zone. The
// parts are kept as the device gives them, so a day a month lacks still compares and prints.
struct ClockMoment {
    qint32 year = 2000;
    qint32 month = 1;
    qint32 day = 1;
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;
    bool operator==(const ClockMoment&) const = default;
    auto operator<=>(const ClockMoment&) const = default;
};

// The calendar parts of `time`, as it shows them.
ClockMoment clockMomentOf(const QDateTime& time);

// "dd/MM/yyyy HH:mm:ss", as lines and messages show a clock's moment.
QString clockMomentText(const ClockMoment& time);

// The latest moment a clocking may show when this computer's clock says `now`: a clock keeps
// the time of its own zone and drifts, but a record further ahead was stamped by a clock whose
// time ran away.
ClockMoment latestPlausibleTime(const QDateTime& now);

// Why no clocking shows `time`: a moment before 2001 (a clock's counter at rest, or a clock
// never set) or after `latest`. Empty when a clocking may show it. Such a record is kept in
// the reject file, not altered.
QString implausibleTimeReason(const ClockMoment& time, const ClockMoment& latest);

} // namespace kl::device_common
