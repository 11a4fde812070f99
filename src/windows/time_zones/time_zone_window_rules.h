#pragma once

#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "model/time_zone_record.h"

namespace kl::windows::time_zones {

// One entry of the time-zone window's two lists: the profile's entry text and its position in
// the time-zone table.
struct TimeZoneListEntry {
    QString text;
    int position = 0;
};

// The entries of every profile of `table`, sorted by text without regard to case (profiles of
// equal text in table order), so the list and the drop-down list hold them at the same rows.
std::vector<TimeZoneListEntry>
sortedTimeZoneEntries(const std::vector<model::TimeZoneRecord>& table);

// The profile the local zone setting names: its position when `localTimeZone` is the position
// of a profile of a table of `tableSize` profiles, else the first profile (-1 for an empty
// table), so a setting that names no profile does not keep the window from saving.
int localZonePosition(const QString& localTimeZone, size_t tableSize);

// Where the offset marker stands, counted from the map's left edge, on a map `mapWidth` wide
// that spans 24 hours with UTC in its middle: 720 minutes take it from the middle to an edge,
// east to the right. Offsets beyond 12 hours place it beyond the edge.
int markerPosition(int mapWidth, int offsetMinutes);

// The date warning of a profile.
struct DaylightWarning {
    bool picture = false;
    QString text;
};
DaylightWarning daylightWarning(bool hasDaylightSaving, const QDate& start, const QDate& end,
                                const QDateTime& now);

// A season date as the settings file keeps it: "dd-MMM-yyyy" with English month names.
QString storedSeasonDate(const QDate& date);

} // namespace kl::windows::time_zones
