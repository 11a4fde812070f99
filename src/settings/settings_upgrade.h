#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Moving KVDClock.ini from one program version to the next.

// Reads [DETAILS] Version into app.settings.Version ("previous" when it is missing or empty)
// and returns true when it differs from the running version, in any letter case. A file that
// exists but cannot be read is reported and gives false: nothing is upgraded then.
bool blnUpdateIniFile(state::AppContext& app);

// The backup of KVDClock.ini made by an upgrade: KVDClock_old_<Version>.ini in the program
// folder, where a character of the version text other than a letter, a digit, ".", "_" or
// "-" is written "_" so the name stays in its folder.
QString backupIniFilePath(const QString& version);

// Copies KVDClock.ini to its backup name. Nothing happens, silently, when the file is missing
// or a backup of that name exists already: an older backup is never replaced.
void subBackupIniFile(state::AppContext& app);

// The upgrade at start-up, run when KVDClock.ini exists and blnUpdateIniFile reports another
// version: the old file is read; only when that succeeded is it backed up and saved again
// from memory. The save updates the file in place, so the keys the save does not write
// itself (window sections, the biometric time stamps, QAPath, the dealer keys) stay in it.
void subUpgradeIniFile(state::AppContext& app);

} // namespace kl::settings
