#pragma once

#include <optional>

namespace kl::model {

// The flags that keep the window thread's work from re-entering itself. Timer handlers and
// button clicks can run in the middle of a clock exchange (every wait lets events run), so
// these are checked instead of locks.
struct RunFlags {
    // True while a command from the program's command line runs: nothing may wait for a person.
    bool UnattendedMode = false;
    // While the repeat schedule's own work runs (base::ScheduledWork), the event-turn depth it
    // runs at: nothing it asks may wait for a person either.
    std::optional<int> ScheduledWorkDepth;
    // True while the settings windows are open or a re-sync pause holds the repeat schedule.
    bool RepeatOnHold = false;
    // The holds the re-sync pause must leave in place when it ends.
    bool SettingsOpen = false;
    bool ExitUnderWay = false;
    // STOP: every clock loop, paging loop and reply wait ends when it is set. The work below the
    // comms engine and the windows reads it through a command_run::CancelToken.
    bool StopRequested = false;
    // True while settings and lists are being reloaded, so change handlers stay quiet.
    bool SettingsLoading = false;
    // Set for one command run; a start while it is set does nothing.
    bool CommsBusy = false;
};

} // namespace kl::model
