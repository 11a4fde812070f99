#pragma once

#include <QString>

#include "model/command_code.h"
#include "model/device_family.h"

namespace kl::app {
struct AppContext;
}

namespace kl::comms {

using legacy::link::CommandCode;

// The branch of the per-clock dispatch that serves the clocks of one device family through
// that family's own interface: the ZKTeco SDK protocol, the R7-series HTTP API or the
// face-terminal HTTP API.
class FamilyBranch {
public:
    virtual ~FamilyBranch() = default;

    // Runs `command` on the clock at `clockIndex`. The dispatch has set ExportClockIndex,
    // CurrentClockIndex and ClockLabel for the clock and cleared LastResultOk; the branch sets
    // LastResultOk when the command succeeded and writes its own message lines, the
    // dispatch the result-file line after it. True whenever the branch ran to its end, a
    // failed or skipped command included; false only after a failure it has reported.
    virtual bool sendCommand(qint16 clockIndex, CommandCode command) = 0;
};

// Stands in for a family whose branch is not built yet: every command is reported as not
// done ("Clock # <label> - <family> is not served yet: command not done"), LastResultOk stays
// false, and the run goes on with the next clock.
class NotBuiltFamilyBranch final : public FamilyBranch {
public:
    NotBuiltFamilyBranch(app::AppContext& app, DeviceFamily family)
        : m_app(app), m_family(family) {}
    bool sendCommand(qint16 clockIndex, CommandCode command) override;

private:
    app::AppContext& m_app;
    DeviceFamily m_family;
};

} // namespace kl::comms
