#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
} // namespace kl::state
namespace kl::app {

// The folder of the user guide (beside the executables, else the installed copy).
QString helpFilePath();

// Resets the run state at start: no re-sync pending, not unattended, no first run pending,
// an empty open-window register. The tables of later subsystems (employees, regions, the
// legacy frame state) are reset by their owners when they are built into the context.
bool blnAppInit(state::AppContext& app);

// Reads KVDClock.ini before the dashboard loads, when it exists: a file of another program
// version is upgraded first (read, backed up, saved again), then every setting is read. True
// when the settings were read; false when there is no file yet (the dashboard's load writes
// the first-run file) or the read failed (reported by the read).
bool blnReadSettingsAtStart(state::AppContext& app);

} // namespace kl::app
