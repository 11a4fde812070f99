#pragma once

#include <optional>

#include <QString>

#include "model/command_code.h"
#include "model/command_outcome.h"
#include "model/device_family.h"

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class LinkServices;
} // namespace kl::legacy::link

namespace kl::model {
struct ClockRecord;
struct CommsRunState;
struct ClockingCounts;
} // namespace kl::model
namespace kl::command_run {
class FamilyBranches;
struct CommandInputs;
struct RunSession;
} // namespace kl::command_run
namespace kl::comms {

class DashboardProgress;
struct DashboardSelection;

using model::CommandCode;

// Where the per-clock dispatch finds a clock's family branch, and where it writes the
// command-line result lines.
struct DispatchPeers {
    command_run::FamilyBranches& families;
    legacy::link::LinkServices& resultFiles;
};

// Keeps `outcome` in `run` under the names the command line and the scripts read
// (LastResultOk, CommandSucceeded) and returns it: a command the clock owes nothing more of
// (skipped, or the clock passed over) counts as done. The dispatch and, for the upload-file
// pass, the comms engine are the only writers of those names. What the command learned was
// kept when its branch returned (ClockDispatch::sendToBranch). The outcome's words come back
// one line each, what a device said in them with its control characters shown ("[0D][0A]").
model::CommandOutcome keptOutcome(model::CommsRunState& run, model::CommandOutcome outcome);

// What the progress line says when a run ends: "Done", with the number of its clocks that
// did not carry the command out and each one's reason when there were any, and the clockings
// kept out of every payroll file, those each payroll file refused that the others took, those
// left on their clocks and those left out as saved before, each in its own words: what the
// command line's standard error and exit code count.
QString runDoneText(const model::CommsRunState& run);

// The outcome of a command that was not sent to the clock, for `reason`.
model::CommandOutcome notSentOutcome(const QString& reason);

// A clock's result when its family does not take `command`.
QString skippedText(model::DeviceFamily family, model::CommandCode command);

// Runs one command on one clock of the clock table: decides whether the clock takes part in
// the run, records which clock is served, writes the audit line, hands the clock to its
// family's branch and, in unattended mode, writes the clock's result-file line.
class ClockDispatch {
public:
    // `progress` is the dashboard's, whose bar follows a long download.
    ClockDispatch(state::AppContext& app, const DashboardSelection& selection,
                  DashboardProgress& progress, DispatchPeers peers);
    ClockDispatch(const ClockDispatch&) = delete;
    ClockDispatch& operator=(const ClockDispatch&) = delete;

    // Serves the clock at `clockIndex` with `command` when it is enabled and chosen in the
    // dashboard's clock selector; otherwise does nothing and returns the clock passed over.
    // Returns the command's outcome and keeps it in the run state (LastResultOk,
    // CommandSucceeded); in unattended mode writes the clock's result-file line from it. The
    // outcome ends the run only after a failure reported here (module "frmComms": a clock or
    // selector entry that does not exist, a site or clock number that is not a number) or by
    // the family's branch; no result-file line follows such a failure.
    model::CommandOutcome runOnClock(qint16 clockIndex, model::CommandCode command);
    // runOnClock for the clock loops: false when the outcome ends the run.
    bool blnSendCommandsToClock(qint16 clockIndex, model::CommandCode command);

    // Counts the clock at `clockIndex` among the run's clocks that did not carry the command
    // out, with `reason` (without one, whether it `answered`; see notCarriedOutReason).
    void noteNotCarriedOut(qint16 clockIndex, const QString& reason, bool answered = false);
    // In unattended mode, the result line and run-log line of a clock sent nothing.
    void sayPassedOver(qint16 clockIndex, const QString& reason);
    // Why the clock at `clockIndex` cannot be reached as its record stands (an address or port
    // in KVDClock.ini that cannot be one, see FamilyBranch::unusableAddressReason), said in the
    // progress line and, unattended, in its result line; empty when nothing stands in the way.
    QString unusableAddress(qint16 clockIndex);

    // Hands `command` on the clock at `clockIndex` to the branch of `family` in a session of
    // its own, set with `inputs`, and keeps what the command learned of the clock in the run
    // state: the one way a branch's findings reach the program.
    model::CommandOutcome sendToBranch(model::DeviceFamily family, qint16 clockIndex,
                                       model::CommandCode command,
                                       const command_run::CommandInputs& inputs);

private:
    std::optional<model::CommandOutcome> takeUpClock(qint16 clockIndex);
    void sayKeptAside(qint16 clockIndex, const model::ClockingCounts& counts);
    void sayLeftOut(qint16 clockIndex, const model::ClockingCounts& counts);
    void keepAlarmFaults(qint16 clockIndex, model::CommandCode command,
                         const model::CommandOutcome& outcome);
    bool keepPayrollFault(const model::ClockRecord& clock, model::CommandCode command,
                          const model::CommandOutcome& outcome);
    void listUnanswered(const model::ClockRecord& clock, model::CommandCode command,
                        const model::CommandOutcome& outcome);
    void restartWatchdog(qint16 clockIndex, const model::CommandOutcome& outcome);
    model::CommandOutcome reportedFailure(qint64 number, const QString& description);

    state::AppContext& m_app;
    const DashboardSelection& m_selection;
    DashboardProgress& m_progress;
    DispatchPeers m_peers;
};

} // namespace kl::comms
