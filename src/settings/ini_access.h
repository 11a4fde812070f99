#pragma once

#include "base/error_numbers.h"

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Where these INI files live: the program folder.
QString kvdClockIniPath();
QString tempovantIniPath();

// The error number of a file that cannot be read or written, in reports and boxes.

// One key of KVDClock.ini (at `path`, when the caller holds it already), whole however long (a
// long connection string must not lose its end at the next save), empty when missing or
// empty. A file that exists but cannot be read gives empty text after the error box
// "ERROR - strGetIniFileDetail".
QString strGetIniFileDetail(state::AppContext& app, const QString& section, const QString& key,
                            const QString& path = kvdClockIniPath());

// A whole section of KVDClock.ini: its lines as "key=value", each followed by one NUL
// character, so splitting at NUL gives the lines and one empty piece after the last; empty
// when the section is missing. The whole section comes back however long it is. A file that
// cannot be read gives empty text after the error box "ERROR - strGetIniFileSection".
QString strGetIniFileSection(state::AppContext& app, const QString& section);

// One key of any INI file, at most `bufferSize` - 1 characters (512 when the size is 0 or
// negative); empty when missing. A file that cannot be read is reported (logged only) and
// gives empty text.
QString strIniFileRead(state::AppContext& app, const QString& section, const QString& key,
                       qint32 bufferSize, const QString& file);

// strIniFileRead on KVDClock.ini, followed by the audit line "exit strReadIniFileItem(...)".
QString strReadIniFileItem(state::AppContext& app, const QString& section, const QString& key,
                           qint32 bufferSize);

// Writes one key of any INI file in place (creating the file, section or key when missing),
// writing the audit lines "lngValue: <result>" and "exit subWriteIniFileItem(...)". A write
// that fails is reported (logged only) with its reason.
void subWriteIniFileItem(state::AppContext& app, const QString& section, const QString& key,
                         const QString& value, const QString& file);

// Writes one key of any INI file: 1 on success, 0 on failure, with the reason in `failure`
// when asked for.
qint32 lngWriteIniString(state::AppContext& app, const QString& section, const QString& key,
                         const QString& value, const QString& file, QString* failure = nullptr);

// One key of the desktop product's Tempovant.ini (read only), whole; a
// missing or unreadable file reads as empty values, without a report.
QString strGetTempovantIniFileDetail(state::AppContext& app, const QString& section,
                                     const QString& key);

} // namespace kl::settings
