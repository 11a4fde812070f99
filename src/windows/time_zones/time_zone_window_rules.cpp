/*
 * Pure helpers behind the time-zone window: list entries sorted for display, the local-zone
 * setting turned into a table position, the marker's pixel position, the daylight-date warning and
 * the stored date text. None of them touches a widget, so each result follows from its arguments
 * alone.
 */
#include "windows/time_zones/time_zone_window_rules.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "timezones/time_zone_entry.h"

namespace kl::windows::time_zones {

using namespace Qt::StringLiterals;

std::vector<TimeZoneListEntry>
sortedTimeZoneEntries(const std::vector<model::TimeZoneRecord>& table) {
    std::vector<TimeZoneListEntry> entries;
    entries.reserve(table.size());
    for (size_t position = 0; position < table.size(); ++position)
        entries.push_back({timezones::timeZoneEntryText(table[position]), int(position)});
    // stable_sort keeps table order among entries that compare equal without regard to case.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

int localZonePosition(const QString& localTimeZone, size_t tableSize) {
    if (tableSize == 0)
        return -1;
    bool isNumber = false;
    // Only a whole number within the table counts: " 3 " trims to 3, while "abc", "-1" or a
    // position past the end falls back to profile 0.
    const qint64 position = localTimeZone.trimmed().toLongLong(&isNumber);
    return isNumber && position >= 0 && size_t(position) < tableSize ? int(position) : 0;
}

int markerPosition(int mapWidth, int offsetMinutes) {
    // The middle is rounded before the offset is added: on a 481-wide map, 240.5 rounds to even,
    // giving 240; +60 minutes adds 481 / 2 / 720 * 60, about 20.04, so the marker lands at 260.
    const double half = std::nearbyint(mapWidth / 2.0);
    return int(std::nearbyint(half + mapWidth / 2.0 / 720.0 * offsetMinutes));
}

DaylightWarning daylightWarning(bool hasDaylightSaving, const QDate& start, const QDate& end,
                                const QDateTime& now) {
    if (!hasDaylightSaving)
        return {};
    // A reversed season is reported before an expired one. Without daylight saving, the warning
    // has no picture and no text.
    if (end < start)
        return {true, u"Start date is after end date!"_s};
    // The end day counts as past once its midnight has gone by, so an end date of today already
    // warns.
    if (end.startOfDay() < now)
        return {true, u"Start and end dates need to be updated!"_s};
    return {};
}

QString storedSeasonDate(const QDate& date) {
    // The C locale keeps English month abbreviations whatever the user's locale: the 5th of March
    // becomes 05-Mar followed by the four-digit year.
    return QLocale::c().toString(date, u"dd-MMM-yyyy"_s);
}

} // namespace kl::windows::time_zones
