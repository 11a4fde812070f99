#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// The settings load and save cycle over KVDClock.ini, as every window and timer uses it. Each
// operation reports its own failures (logged, no box) under basThisApp with its name.

// Loads every setting, the clock table and the time-zone table (readSettingsFile); true when
// the load ran to its end. A failed load keeps the settings in memory as they were and
// blocks saves until a load succeeds; the reason, naming the file, line and key at fault when
// one is, goes to `reason` when given.
bool blnReadIniFiles(state::AppContext& app, QString* reason = nullptr);

// Saves every setting into KVDClock.ini in one atomic replacement (writeSettingsFile); true
// when the file was saved. Refuses after a failed load. Why it was not saved, naming the file,
// goes to `reason` when given.
bool blnWriteOutIniFile(state::AppContext& app, QString* reason = nullptr);

// blnWriteOutIniFile, unless nothing it writes from changed since this program last read or
// saved the file and this version's save laid the file out (see
// AppContext::SettingsFileLaidOut). The file then stays as it was (or as another program
// since left it), and no text is built for it. The save itself replaces the file only when
// the text it builds differs from the file's bytes. False, with the reason in `reason` when
// given, when the save failed.
bool subWriteOutChangedIniFile(state::AppContext& app, QString* reason = nullptr);

// The fix-ups after a load, with SettingsLoading set while they run: LocalIP is rewritten with
// each dotted part as a plain number ("010.000.000.001" becomes "10.0.0.1"), and alarm mails
// that are off are announced through app.settingsEvents. False, leaving LocalIP and the
// announcement alone, when a part of LocalIP is not a whole number from -32768 to 32767; the
// reason then goes to `reason` when given.
bool blnLoadIniFiles(state::AppContext& app, QString* reason = nullptr);

// Saves, then reloads only when the save succeeded, then applies the fix-ups only when the
// reload succeeded; true when all three did.
bool subWriteIniAndReadBackIn(state::AppContext& app);
// The same; its argument is ignored.
void subWriteIniAndReadBackInAndLeaveOpen(state::AppContext& app, bool leaveOpen);

} // namespace kl::settings
