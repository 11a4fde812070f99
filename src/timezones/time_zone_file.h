#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::timezones {

// TimeZoneDetails.txt in the program folder: the definitions file an update brings, in INI
// form ([DETAILS] Version and Created, [TIMEZONE_DETAILS] one definition line per zone).
// While it lies there it is a waiting update that the next caller applies.
inline const QString TimeZoneDetailsFile = QStringLiteral("TimeZoneDetails.txt");

// Replaces the time-zone table with the file's [TIMEZONE_DETAILS] lines, after checking every
// one of them (see definitions_check.h); the table then holds exactly the file's zones, so the
// next save writes the section whole. True, with the table unchanged, when the file or the
// section is missing or empty. False, with the table unchanged and the reason in `failure`
// when asked for, when a line fails its check or the file cannot be read.
bool blnReadInUpdatedTimezoneInfo(state::AppContext& app, QString* failure = nullptr);

// The named section of the file as "key=value" lines each followed by one NUL character; ""
// when the file or the section is missing or cannot be read.
QString strGetTimezoneDetailIniFileSection(state::AppContext& app, const QString& section);

// One key of the file, at most 254 characters; "" when the key or the file is missing. A file
// that cannot be read gives "" after the box "ERROR - strGetTimeZoneFileDetail".
QString strGetTimeZoneFileDetail(state::AppContext& app, const QString& section,
                                 const QString& key);

// True when the file exists in the program folder.
bool blnCheckTimezoneUpdateExistence();

// Deletes the file when it exists; one that cannot be deleted stays, without a report.
void subDeleteTimeZoneUpdateTxt();

} // namespace kl::timezones
