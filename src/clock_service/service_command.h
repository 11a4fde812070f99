#pragma once

#include <QString>

#include "model/command_code.h"
#include "settings_tools/menu_keys.h"

namespace kl::state {
struct AppContext;
}

namespace kl::clock_service {

using model::CommandCode;
using settings_tools::ClockCommandRunner;

// Runs one clock command the way every service action does: clears STOP (a STOP left from an
// earlier exchange must not skip this one), runs `command` on the clock at `clockIndex` and
// gives what it came to (nothing carried out, answered or accepted when the command could not
// start). Parameters the command reads (NewSiteClock, FirmwareUploadStart, ...) are set by the
// caller just before.
model::CommandOutcome runClockCommand(state::AppContext& app,
                                      const settings_tools::ClockCommandRunner& runCommand,
                                      qint16 clockIndex, model::CommandCode command);
// The same, telling only whether the clock accepted the command.
bool blnRunClockCommand(state::AppContext& app,
                        const settings_tools::ClockCommandRunner& runCommand, qint16 clockIndex,
                        model::CommandCode command);

// The line under every failure box of the clock service tools, pointing to the maker's site.
QString supportLine();

} // namespace kl::clock_service
