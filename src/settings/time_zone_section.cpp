/*
 * Builds the ten built-in time zones and writes the zone table back into [TIMEZONE_DETAILS] as
 * comma-joined lines. builtInTimeZones turns the constant rows into records and adds the season's
 * years to their day-month texts. applyBuiltInZonesWhenMissing uses it only when key "0" is empty.
 * writeTimeZoneSection turns each record into a line through zoneLine, which cleans each field
 * with fieldText and puts dates into one form with dateText.
 */
#include "settings/time_zone_section.h"

#include <QLocale>

#include "base/value_helpers.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "settings/settings_keys.h"
#include "timezones/time_zone_lines.h"

namespace kl::settings {

namespace {

// One constant zone; the offset stays text here and is turned into minutes only when the record is
// built.
struct BuiltInZone {
    const char* name;
    bool daylightSaving;
    const char* offset;
    const char* start; // day and month; the season's year follows
    const char* end;
};

// The rows' order is the order of the returned table, and so the key each zone is later written
// under.
constexpr BuiltInZone BuiltInZones[] = {
    {"Melbourne", true, "GMT+10:00", "05-Oct-", "05-Apr-"},
    {"Sydney", true, "GMT+10:00", "05-Oct-", "05-Apr-"},
    // Adelaide carries Melbourne's offset text, not its half hour.
    {"Adelaide", true, "GMT+10:00", "05-Oct-", "05-Apr-"},
    {"Brisbane", false, "GMT+10:00", "01-Oct-", "05-Apr-"},
    {"Perth", true, "GMT+08:00", "26-Oct-", "29-Mar-"},
    {"Canberra", true, "GMT+10:00", "05-Oct-", "05-Apr-"},
    {"Darwin", false, "GMT+09:30", "05-Oct-", "05-Apr-"},
    {"Hobart", true, "GMT+10:00", "05-Oct-", "05-Apr-"},
    {"Auckland", true, "GMT+12:00", "28-Oct-", "05-Apr-"},
    {"Hong Kong", false, "GMT+08:00", "05-Oct-", "05-Apr-"},
};

const QString ZoneDateFormat = QStringLiteral("dd-MMM-yyyy");

// Takes a copy and strips every comma and equals sign, so "GMT+10,00" becomes "GMT+1000" and the
// line keeps five fields when read back.
QString fieldText(QString text) {
    return text.remove(QLatin1Char(',')).remove(QLatin1Char('='));
}

// A text that already reads "05-Oct-2024" is returned unchanged; any other text goes through the
// general parser below.
QString dateText(const QString& stored) {
    // Most dates already stand in the written form; reading them as such needs none of the
    // general date parser's local-time work, which dominates the save of a long table.
    if (QLocale::c().toDate(stored, ZoneDateFormat).isValid())
        return stored;
    // A text the general parser reads is rewritten in the fixed form; one it cannot read is kept,
    // cleaned like any other field.
    bool isDate = false;
    const QDateTime date = base::funcStrToDate(stored, isDate);
    return isDate ? QLocale::c().toString(date.date(), ZoneDateFormat) : fieldText(stored);
}

// Field order is flag, offset, name, start, end; Brisbane in the 2024 season gives
// "0,GMT+10:00,Brisbane,01-Oct-2024,05-Apr-2025".
QString zoneLine(const model::TimeZoneRecord& zone) {
    return QStringList{zone.HasDaylightSaving ? QStringLiteral("1") : QStringLiteral("0"),
                       fieldText(zone.OffsetText), fieldText(zone.ZoneName),
                       dateText(zone.DstStart), dateText(zone.DstEnd)}
        .join(QLatin1Char(','));
}

} // namespace

std::vector<model::TimeZoneRecord> builtInTimeZones(const QDate& today) {
    // On 15 Feb 2025 startYear is 2024, giving "05-Oct-2024" to "05-Apr-2025"; from 1 Apr 2025 it
    // is 2025 to 2026.
    const int startYear = today.month() <= 3 ? today.year() - 1 : today.year();
    const QString start = QString::number(startYear);
    const QString end = QString::number(startYear + 1);
    std::vector<model::TimeZoneRecord> zones;
    for (const BuiltInZone& row : BuiltInZones) {
        model::TimeZoneRecord zone;
        zone.ZoneName = QLatin1String(row.name);
        zone.HasDaylightSaving = row.daylightSaving;
        zone.OffsetText = QLatin1String(row.offset);
        // Fills UtcOffsetMinutes from the offset text; the call's return value is not used.
        timezones::utcOffsetMinutes(zone.OffsetText, zone.UtcOffsetMinutes);
        zone.DstStart = QLatin1String(row.start) + start;
        zone.DstEnd = QLatin1String(row.end) + end;
        zones.push_back(zone);
    }
    return zones;
}

void applyBuiltInZonesWhenMissing(SettingsKeyReader& in,
                                  std::vector<model::TimeZoneRecord>& table) {
    // Only the value of key "0" is looked at; other keys of the section do not count.
    if (in.text(timezones::TimeZoneSection, "0").isEmpty())
        table = builtInTimeZones(platform::Clock::today());
}

void writeTimeZoneSection(SettingsKeyWriter& out, const std::vector<model::TimeZoneRecord>& table,
                          bool readStoppedEarly) {
    platform::pumpEvents();
    if (!readStoppedEarly)
        out.removeSectionKeys(timezones::TimeZoneSection);
    // Keys are positions counted from 0, so key "2" always holds table[2]; after an early-stopped
    // read, keys at or beyond table.size() are left as they were.
    for (size_t position = 0; position < table.size(); ++position)
        out.text(timezones::TimeZoneSection, QString::number(position), zoneLine(table[position]));
}

} // namespace kl::settings
