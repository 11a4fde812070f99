#pragma once

#include <vector>

#include <QString>

#include "model/time_zone_record.h"

namespace kl::state {
struct AppContext;
}

namespace kl::timezones {

// The [TIMEZONE_DETAILS] section of KVDClock.ini: one line per profile in table order,
// "<position>=<flag>,<offset text>,<name>,<start date>,<end date>".
inline const QString TimeZoneSection = QStringLiteral("TIMEZONE_DETAILS");

// The minutes of an offset text: characters 5-6 as hours and 8-9 as minutes ("GMT+09:30"
// gives 570), negative when character 4 is "-". False when either number is missing or not
// a number (so a one-digit hour fails).
bool utcOffsetMinutes(const QString& offsetText, qint16& minutes);

// Fills `zone` from one section line "<key>=<flag>,<offset>,<name>,<start>,<end>" field by
// field (the key is not looked at, anything after the fifth field is ignored) and stops at the
// first field that cannot be read, keeping the fields set before it; `failure` says which.
bool readTimeZoneLine(const QString& line, model::TimeZoneRecord& zone, QString& failure);

// Reads the section into `table`, taking its lines in file order whatever their keys: the
// table is cut or grown to the lines read, earlier rows keep their contents until a line
// overwrites them. `sectionText` is the section as the settings store reads it, each line
// ending in a NUL character. False, with `table` unchanged, when the section is empty. A
// line that cannot be read (no "=", fewer than five fields, a flag or offset that is not a
// number) is reported (logged only) and ends the reading there: the table then ends at that
// line's row, filled up to the failing field, `stoppedEarly` is set, and the result is still
// true.
bool blnReadIniTimeZones(state::AppContext& app, const QString& sectionText,
                         std::vector<model::TimeZoneRecord>& table, bool& stoppedEarly);

} // namespace kl::timezones
