#pragma once

#include <QString>

#include "model/command_code.h"

namespace kl::app {
struct AppContext;
}
namespace kl::legacy::link {
class LegacyExchange;
class LinkServices;
} // namespace kl::legacy::link

namespace kl::comms {

class FamilyBranches;
struct DashboardSelection;

using legacy::link::CommandCode;

// Where the per-clock dispatch finds a clock's family branch, and where it writes the
// command-line result lines; the upload-records pass sends its legacy frames through the
// exchange.
struct DispatchPeers {
    FamilyBranches& families;
    legacy::link::LegacyExchange& legacyExchange;
    legacy::link::LinkServices& resultFiles;
};

// Runs one command on one clock of the clock table: decides whether the clock takes part in
// the run, records which clock is served, writes the audit line, hands the clock to its
// family's branch and, in unattended mode, writes the clock's result-file line.
class ClockDispatch {
public:
    ClockDispatch(app::AppContext& app, const DashboardSelection& selection, DispatchPeers peers);
    ClockDispatch(const ClockDispatch&) = delete;
    ClockDispatch& operator=(const ClockDispatch&) = delete;

    // Serves the clock at `clockIndex` with `command` when it is enabled and chosen in the
    // dashboard's clock selector; otherwise does nothing. The command's outcome is
    // LastResultOk, the message lines and the result-file line. True on every normal path,
    // a failed, skipped or refused command included; false after a failure it has reported
    // (module "frmComms"): a clock or selector entry that does not exist, a site or clock
    // number that is not a number, or a failure its family's branch reported. No result-file
    // line follows a failure.
    bool blnSendCommandsToClock(qint16 clockIndex, CommandCode command);

private:
    void resetPollFlagsFor(qint16 clockIndex);
    void restartWatchdog(qint16 clockIndex);

    app::AppContext& m_app;
    const DashboardSelection& m_selection;
    DispatchPeers m_peers;
};

} // namespace kl::comms
