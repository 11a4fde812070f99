#pragma once

#include <QString>

namespace kl::app {

struct AppContext;

// The help file's path in the program folder.
QString helpFilePath();

// Resets the run state at start: no re-sync pending, not unattended, no first run pending,
// an empty open-window register. The tables of later subsystems (employees, regions, the
// legacy frame state) are reset by their owners when they are built into the context.
bool blnAppInit(AppContext& app);

// Reads KVDClock.ini before the dashboard loads: upgrades a file of another version, then
// reads every setting. The settings store is not built yet, so this reports that nothing was
// read and the program runs on the zeroed settings.
bool blnReadSettingsAtStart(AppContext& app);

} // namespace kl::app
