#pragma once

#include <chrono>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "comms/dashboard_neighbours.h"
#include "external_db/database_link.h"
#include "external_db/get_clockers_machine.h"
#include "external_db/load_clockings_machine.h"
#include "external_db/oracle_employee_reader.h"
#include "external_db/oracle_procedures.h"
#include "external_db/worker_logs.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

// How long the pause for Settings and the stop at exit wait for the machines before they
// give up on one that does not stop, say so in the log and go on.
struct WorkerWaits {
    std::chrono::milliseconds pause{std::chrono::seconds(60)};
    std::chrono::milliseconds exit{std::chrono::seconds(30)};
};

// The external database worker frmExternalVBApp: a window never shown, here an object of the
// core, with the two self-disabling timers of its state machines (Load Clockings, Get
// Clockers) and the one link to the external database. The dashboard loads it, pauses it for
// Settings and stops it at exit through ExternalDbPort.
class ExternalDbWorker final : public QObject, public comms::ExternalDbPort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExternalDbWorker)

public:
    explicit ExternalDbWorker(state::AppContext& app, WorkerWaits waits = {});
    ~ExternalDbWorker() override;

    // Form_Load: clears stop requests left by an earlier pause, starts both machines from
    // state 0 at the configured tick sizes, or in the cloud client modes only reports that
    // the interface booted. Loading a loaded worker does nothing.
    void loadWorker() override;
    // Pauses both machines for Settings, showing the progress window with Cancel, and unloads
    // the worker once both report stopped, on Cancel, or after the pause wait.
    void subShutdownExtDataBase() override;
    // Stops both machines at exit with the dashboard's "Pausing Application Connection" frame
    // shown, waiting at most the exit wait (counted from beginExitWait when the exit began
    // there), and says so (exitWaitShown). The machines are stepped without waiting for their
    // ticks.
    void subKillExtDataBase() override;
    // The exit has begun while work holds the run gate: both machines are asked to stop and,
    // when that work is a step of theirs (true), the exit wait begins (startExitWait).
    bool beginExitWait() override;

    // Form_Unload: both timers off.
    void unload();
    bool loaded() const { return m_loaded; }
    // "Start Load Clockings": both machines back to state 0 and one Load Clockings step.
    void cmdTimerLoadClockings_Click();
    // "Trigger Now": the first read time is due.
    void cmdTestNow_Click();

    LoadClockingsMachine& loadClockings() { return m_loadClockings; }
    GetClockersMachine& getClockers() { return m_getClockers; }
    DatabaseLink& link() { return m_link; }
    const QTimer& tmrLoadClockings() const { return m_tmrLoadClockings; }
    const QTimer& tmrLoadEmployees() const { return m_tmrLoadEmployees; }

signals:
    // The dashboard's red frame "Pausing Application Connection" is to be shown.
    void pausingFrameRequested();
    // The exit waits for the database: `text` says for what and for how long at most, for the
    // person who closed the window.
    void exitWaitShown(const QString& text);

private:
    void tmrLoadClockings_Timer();
    void tmrLoadEmployees_Timer();
    // Runs one step of a machine from `timer`'s tick, holding the run gate. The steps share the
    // database link and let events run while a statement is under way: a tick that comes while
    // another step or a command run is on the stack is put off to the timer's next tick, so no
    // two of them ever interleave.
    void runStep(QTimer& timer, const std::function<void()>& step);
    bool bothStopped() const;
    void askBothToStop();
    // At the exit, the machines take their steps at once rather than at their timers' ticks,
    // while nothing holds the run gate: each stops at its next step that looks at the
    // stop request. Once the exit wait has passed, a machine still running goes straight to
    // its shut down, leaving its cycle where the program's end would leave it.
    void stepTowardsStop();
    // The box says at once what the exit waits for. A statement still under way when the exit
    // wait has passed is cancelled; one that the driver does not end even then is said, with
    // how long the exit has waited.
    void startExitWait();
    // Once a second while the exit waits: ends a statement that outlasts the exit wait.
    void exitWaitTick();
    // Waits until both machines stopped, `cancelled` answers true or `limit` passed, running
    // `eachTurn` before each look; false when the limit ended it, which is logged with
    // `procedure`.
    bool waitForStop(const std::function<bool()>& cancelled, std::chrono::milliseconds limit,
                     const QString& procedure, const std::function<void()>& eachTurn);

    state::AppContext& m_app;
    WorkerWaits m_waits;
    WorkerLogs m_logs;
    DatabaseLink m_link;
    // Failed network probes, shared by the two machines.
    qint32 m_networkProbeFailures = 0;
    OdbcOracleProcedures m_oracle;
    LoadClockingsMachine m_loadClockings;
    OracleEmployeeReader m_clockerReader;
    GetClockersMachine m_getClockers;
    bool m_loaded = false;
    // A step of a machine is on the stack (it may wait on a statement).
    bool m_inStep = false;
    // Since the exit began; invalid until then.
    QElapsedTimer m_exitWaited;
    // When the statement under way was first cancelled, in the exit's time; negative before.
    qint64 m_cancelledAtMs = -1;
    QTimer m_tmrExitWait;
    QTimer m_tmrLoadClockings;
    QTimer m_tmrLoadEmployees;
};

} // namespace kl::external_db
