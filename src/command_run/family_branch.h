#pragma once

#include <QString>

#include "command_run/run_session.h"
#include "model/clock_record.h"
#include "model/command_outcome.h"
#include "model/device_family.h"

namespace kl::command_run {

using model::ClockRecord;
using model::CommandOutcome;
using model::DeviceFamily;

// The branch of the per-clock dispatch that serves the clocks of one device family through
// that family's own interface: the legacy frame protocol, the cloud service, the ZKTeco SDK
// protocol, the R7-series HTTP API or the face-terminal HTTP API.
class FamilyBranch {
public:
    virtual ~FamilyBranch() = default;

    // Runs the session's command on its clock and returns what became of it, a download's
    // verdict with its counts inside. The dispatch has set ExportClockIndex, CurrentClockIndex
    // and ClockLabel for the clock; the branch writes its own message lines, the dispatch the
    // result-file line after it. The outcome runs to its end whenever the branch did, a failed
    // or skipped command included; it ends the run only after a failure the branch has
    // reported.
    virtual CommandOutcome sendCommand(RunSession& session) = 0;

    // Why `clock` cannot be reached as its record stands: an address or port the family would
    // connect to that cannot be one (a line of KVDClock.ini edited by hand); empty when none
    // stands in the way. The dispatch asks before it hands the branch a command, so such a
    // clock is sent nothing and its result says why. Families without an address of their own
    // have nothing to say.
    virtual QString unusableAddressReason(const ClockRecord& clock) const {
        Q_UNUSED(clock);
        return {};
    }

    // A run starts or ends: what a family keeps from one command of a run to the next starts
    // afresh, and nothing a run prepared steers a command after it.
    virtual void startRun() {}
    virtual void endRun() {}

    // What a family does with a legacy upload request for one of its clocks.
    enum class Takeover {
        // The request goes out as a frame.
        NotTaken,
        // The family carried the request out its own way; no frame goes out.
        Served,
        // The family does not take the request: no frame goes out and the clock does not carry
        // the command out, which is no failure of the clock.
        Skipped,
        // The family took the request over and it failed; no frame goes out.
        Failed
    };

    // Upload requests reach the legacy exchange for clocks of the families without an upload
    // path of their own. Whether this family takes the request with `requestCode` over for
    // the clock at `clockIndex`; a taken request has its message line written, and one that
    // Failed says why in `failure`.
    virtual Takeover takeOverLegacyRequest(qint16 clockIndex, const QString& requestCode,
                                           QString& failure) {
        Q_UNUSED(clockIndex);
        Q_UNUSED(requestCode);
        Q_UNUSED(failure);
        return Takeover::NotTaken;
    }
};

// Where a family's branch is found: the family registry.
class FamilyBranches {
public:
    virtual ~FamilyBranches() = default;
    // The branch registered for `family`; a family without one is served as a legacy clock.
    virtual FamilyBranch& branchOf(DeviceFamily family) = 0;
    // Tells every branch found here that a run starts or ends (FamilyBranch::startRun, endRun);
    // a lookup that serves no run has nothing to tell.
    virtual void startRun() {}
    virtual void endRun() {}
};

} // namespace kl::command_run
