#include "clock_service/service_command.h"

#include "state/app_context.h"

namespace kl::clock_service {

model::CommandOutcome runClockCommand(state::AppContext& app,
                                      const settings_tools::ClockCommandRunner& runCommand,
                                      qint16 clockIndex, model::CommandCode command) {
    // Inside a run or a worker step the command is refused, and STOP stays as it is.
    if (app.runGate.refusesStart())
        return {};
    app.flags.StopRequested = false;
    // A window opened without the comms engine cannot carry the command out.
    return runCommand ? runCommand(clockIndex, command) : model::CommandOutcome{};
}

bool blnRunClockCommand(state::AppContext& app,
                        const settings_tools::ClockCommandRunner& runCommand, qint16 clockIndex,
                        model::CommandCode command) {
    return runClockCommand(app, runCommand, clockIndex, command).accepted;
}

QString supportLine() {
    return QStringLiteral("Please check www.kestrelink.invalid for information.");
}

} // namespace kl::clock_service
