#pragma once

#include <QDateTime>

namespace kl::state {
struct AppContext;
}

namespace kl::legacy::link {

// Clocks change to and from daylight saving at this time of day, on the first and on the last
// day of the season alike.
inline const QTime DaylightSavingChangeover{3, 0, 0};

// True while a season from `firstDay` to `lastDay` is in force at `now`: from just after the
// changeover on the first day to just before it on the last day (at the changeover itself,
// not). When both are the same day, the first day's rule decides.
bool isInDaylightSavingSeason(const QDate& firstDay, const QDate& lastDay, const QDateTime& now);

// Whether daylight saving is in force now in the local time zone (the settings'
// LocalTimeZone, a position in app.TimeZoneTable). False when no zone stands at that position
// or the zone has no daylight saving; false, reported (logged only), when LocalTimeZone is
// not a number or a season day of the zone is not a date.
bool blnIsDaylightSavingNow(state::AppContext& app);

// The same for the time zone of the clock at `clockIndex` (its TimeZoneIndex). A clock index
// outside the clock table is reported like a season day that is not a date.
bool blnIsClockDaylightSavingNow(state::AppContext& app, qint16 clockIndex);

} // namespace kl::legacy::link
