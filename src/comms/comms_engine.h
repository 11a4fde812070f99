#pragma once

#include <functional>

#include <QObject>

#include "comms/clock_dispatch.h"
#include "comms/clock_records_send.h"
#include "comms/dashboard_progress.h"
#include "comms/dashboard_selection.h"
#include "state/run_gate.h"

namespace kl::legacy::commands {
class DetailsDispatch;
}

namespace kl::comms {

// Runs commands on clocks: the one way the program does it. It starts a run from the
// dashboard (or the command line), from the repeat schedule or from a window, builds the
// command's payload, carries the run across the chosen clocks and hands each clock to the
// per-clock dispatch. The run's state is app.run and app.flags; the dashboard window shows
// selection() and progress() and holds nothing the runs need.
//
// Every wait inside a run lets events run, so a start can arrive in the middle of a run. The
// run gate (app.runGate) decides: a start from an event inside a run or a worker step is
// refused and changes nothing, so STOP and the busy flag are cleared only by a run's own start
// and end. Every way out of a run leaves CommsBusy cleared.
class CommsEngine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommsEngine)

public:
    CommsEngine(state::AppContext& app, legacy::commands::DetailsDispatch& details,
                DispatchPeers peers);

    DashboardSelection& selection() { return m_selection; }
    DashboardProgress& progress() { return m_progress; }

    // The dashboard's Start, its command-list double-click and the command line: runs
    // `command` on the clocks chosen in the clock selector, or sends an upload file's lines
    // clock by clock when the payload builder says so. Refused with a box when the command
    // list has no highlighted entry. Its boxes stay silent in unattended and repeat mode.
    void subStartComms(model::CommandCode command);

    // The repeat schedule: runs `command` on the clock at `clockIndex` and returns what it
    // came to; an upload file's lines go to that clock only. Nobody waits for its boxes: what
    // they would say goes to the message and audit logs.
    model::CommandOutcome subStartRepeatComms(qint16 clockIndex, model::CommandCode command);

    // The clock loop of subStartComms: `command` to each clock in table order, with progress,
    // until STOP, a cleared CommsBusy or a failed dispatch. True unless a failure was reported.
    bool blnSendCommandsToClockList(model::CommandCode command);

    // The windows' entry: runs `command` on the clock at `clockIndex` for the employee at
    // `employeeIndex` (0 when the command concerns none) and returns its outcome; a command
    // that did not start (STOP set, a run under way, no payload) was not carried out. Never
    // goes through the upload-file lines.
    model::CommandOutcome subNewStartCommsToClkOnList(qint16 clockIndex, model::CommandCode command,
                                                      qint32 employeeIndex);

    // The per-clock dispatch, for the run's own layers.
    bool blnSendCommandsToClock(qint16 clockIndex, model::CommandCode command);

    // True when a start made now would land in the middle of a run or a worker step that waits
    // below it: every start asks this first and, refused, does nothing.
    bool startRefused() const;

    // Holds the run gate for its lifetime: each start above holds one, and so may a caller
    // whose own loop runs several commands with waits between them (a repeat sequence).
    class RunOnStack {
    public:
        explicit RunOnStack(CommsEngine& engine);
        Q_DISABLE_COPY_MOVE(RunOnStack)

    private:
        state::RunGate::Hold m_hold;
    };

    // A run is on the stack: the tables it reads must not be replaced, nor the objects it
    // uses torn down, until it has returned.
    bool runUnderWay() const;

signals:
    // The last run on the stack has returned.
    void runsReturned();

private:
    enum class Entry { Dashboard, Repeat, Window };

    // The entries' runs, once the gate is held.
    void startComms(model::CommandCode command);
    model::CommandOutcome startRepeatComms(qint16 clockIndex, model::CommandCode command);
    model::CommandOutcome startCommsToClkOnList(qint16 clockIndex, model::CommandCode command,
                                                qint32 employeeIndex);
    bool runReportingFailure(const QString& procedure, const std::function<void()>& run);

    void resetRunState(model::CommandCode command);
    bool buildPayload(Entry entry, model::CommandCode command, const QString& procedure);
    void endRun();
    void showStartBox(const QString& prompt);
    bool failStart(const QString& procedure, const QString& description);

    state::AppContext& m_app;
    legacy::commands::DetailsDispatch& m_details;
    command_run::FamilyBranches& m_families;
    DashboardSelection m_selection;
    DashboardProgress m_progress;
    ClockDispatch m_dispatch;
    ClockRecordsSender m_records;
};

} // namespace kl::comms
