#pragma once

#include <vector>

#include <QDateTime>

#include "model/clock_record.h"
#include "model/settings_record.h"
#include "model/time_zone_record.h"

namespace kl::base {
class ErrorReporter;
}

namespace kl::legacy::link {

// Clocks change to and from daylight saving at this time of day, on the first and on the last
// day of the season alike.
inline const QTime DaylightSavingChangeover{3, 0, 0};

// True while a season from `firstDay` to `lastDay` is in force at `now`: from just after the
// changeover on the first day to just before it on the last day (at the changeover itself,
// not). When both are the same day, the first day's rule decides.
bool isInDaylightSavingSeason(const QDate& firstDay, const QDate& lastDay, const QDateTime& now);

using TimeZones = std::vector<model::TimeZoneRecord>;

// Whether daylight saving is in force now in the local time zone (the settings'
// LocalTimeZone, a position in `zones`). False when no zone stands at that position or the
// zone has no daylight saving; false, reported to `reporter` (logged only), when LocalTimeZone
// is not a number or a season day of the zone is not a date.
bool blnIsDaylightSavingNow(base::ErrorReporter& reporter, const model::SettingsRecord& settings,
                            const TimeZones& zones);

// The same for the time zone of `clock` (its TimeZoneIndex).
bool blnIsClockDaylightSavingNow(base::ErrorReporter& reporter, const TimeZones& zones,
                                 const model::ClockRecord& clock);

} // namespace kl::legacy::link
