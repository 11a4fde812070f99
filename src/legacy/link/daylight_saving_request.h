#pragma once

#include <QDateTime>
#include <QString>

#include "model/time_zone_record.h"

namespace kl::legacy::link {

// True when `today` is the first or the last day of the zone's season: the clock changes its
// time by itself that day, so no daylight-saving request is sent. A season day that is no
// date never matches.
bool isSeasonChangeDay(const model::TimeZoneRecord& zone, const QDate& today);

// The data of the daylight-saving request put ahead of a clocking download: the next change
// of a zone with daylight saving ("DD/MM 02:00 03:00" for the start while it is still ahead,
// else "DD/MM 03:00 02:00" for the end), or today's date with "01:00 01:00" for a zone
// without daylight saving or when the clock has no zone (`zone` null). False when a season
// day the payload needs is no date.
bool daylightSavingPayload(const model::TimeZoneRecord* zone, const QDateTime& now,
                           QString& payload);

} // namespace kl::legacy::link
