#pragma once

#include <vector>

#include <QDate>

#include "model/time_zone_record.h"

namespace kl::settings {

class SettingsKeyReader;
class SettingsKeyWriter;

// The settings load's and save's share of [TIMEZONE_DETAILS] (the section's lines themselves
// are read by the time-zone table, see timezones/time_zone_lines.h).

// The ten zones a settings file without zone 0 starts from, at the positions the old state
// codes name (VIC 0 ... HK 9), with the daylight-saving season around `today`: from January
// to March the season began last year and ends this year, from April it begins this year.
std::vector<model::TimeZoneRecord> builtInTimeZones(const QDate& today);

// When [TIMEZONE_DETAILS] has no value for the key "0", `table` becomes the built-in zones of
// today's season (a later read of the section's lines replaces them when there are any).
void applyBuiltInZonesWhenMissing(SettingsKeyReader& in, std::vector<model::TimeZoneRecord>& table);

// Writes the table as the section's lines, keys "0" upwards, after letting pending events run.
// The flag is "1" or "0", dates that read as dates are written "dd-mmm-yyyy", and "," or "="
// inside a field (which would shift the fields when read back) is left out. When the table was
// read from the whole section (`readStoppedEarly` false), the section holds exactly the table
// afterwards: its old lines go, so a zone deleted from the table does not come back and every
// line stands at its position. After a read that stopped at a bad line the lines are written
// in place and the later ones, which that read never saw, are kept.
void writeTimeZoneSection(SettingsKeyWriter& out, const std::vector<model::TimeZoneRecord>& table,
                          bool readStoppedEarly);

} // namespace kl::settings
