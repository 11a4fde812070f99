#pragma once

#include <QString>

#include "model/command_code.h"
#include "model/device_family.h"

namespace kl::comms {

using legacy::link::CommandCode;

// The branch of the per-clock dispatch that serves the clocks of one device family through
// that family's own interface: the legacy frame protocol, the cloud service, the ZKTeco SDK
// protocol, the R7-series HTTP API or the face-terminal HTTP API.
class FamilyBranch {
public:
    virtual ~FamilyBranch() = default;

    // Runs `command` on the clock at `clockIndex`. The dispatch has set ExportClockIndex,
    // CurrentClockIndex and ClockLabel for the clock and cleared LastResultOk; the branch sets
    // LastResultOk when the command succeeded and writes its own message lines, the
    // dispatch the result-file line after it. True whenever the branch ran to its end, a
    // failed or skipped command included; false only after a failure it has reported.
    virtual bool sendCommand(qint16 clockIndex, CommandCode command) = 0;

    // Upload requests reach the legacy exchange for clocks of the families without an upload
    // path of their own. True when this family took the request with `requestCode` over for
    // the clock at `clockIndex` (skipped it, or served it its own way), so no frame of it goes
    // out; the branch has written its message line.
    virtual bool takeOverLegacyRequest(qint16 clockIndex, const QString& requestCode) {
        Q_UNUSED(clockIndex);
        Q_UNUSED(requestCode);
        return false;
    }
};

// Where a family's branch is found: the family registry.
class FamilyBranches {
public:
    virtual ~FamilyBranches() = default;
    // The branch registered for `family`; a family without one is served as a legacy clock.
    virtual FamilyBranch& branchOf(DeviceFamily family) = 0;
};

} // namespace kl::comms
