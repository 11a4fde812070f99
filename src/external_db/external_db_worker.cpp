#include "external_db/external_db_worker.h"

#include <algorithm>

#include <QLocale>
#include <QThread>

#include "external_db/integration_mode.h"
#include "platform/clock.h"
#include "platform/db/odbc_connection.h"
#include "platform/event_pump.h"
#include "state/app_context.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

constexpr int DefaultLoadClockingsTickMs = 100;
constexpr int DefaultGetClockersTickMs = 2000;
const QString PausingCaption = u"Pausing Application Connection"_s;
// How often the exit's wait looks at the statement, and how long a cancelled one has to end
// before the box says it cannot be ended.
constexpr int ExitWaitTickMs = 250;
constexpr qint64 CancelGraceMs = 5000;

qint64 wholeSeconds(std::chrono::milliseconds span) {
    return std::chrono::ceil<std::chrono::seconds>(span).count();
}

} // namespace

ExternalDbWorker::ExternalDbWorker(state::AppContext& app, WorkerWaits waits)
    : m_app(app), m_waits(waits), m_logs(app), m_link(app, m_logs), m_oracle(m_link),
      m_loadClockings(app, m_link, m_oracle, m_logs, m_networkProbeFailures),
      m_clockerReader(app, m_oracle, m_logs),
      m_getClockers(app, m_link, m_logs, m_networkProbeFailures, m_clockerReader) {
    m_tmrLoadClockings.setObjectName(u"tmrLoadClockings"_s);
    m_tmrLoadEmployees.setObjectName(u"tmrLoadEmployees"_s);
    connect(&m_tmrLoadClockings, &QTimer::timeout, this, &ExternalDbWorker::tmrLoadClockings_Timer);
    connect(&m_tmrLoadEmployees, &QTimer::timeout, this, &ExternalDbWorker::tmrLoadEmployees_Timer);
    // Never early: a tick just short of the exit wait would put the cancel off by a whole tick.
    m_tmrExitWait.setTimerType(Qt::PreciseTimer);
    m_tmrExitWait.setInterval(ExitWaitTickMs);
    connect(&m_tmrExitWait, &QTimer::timeout, this, &ExternalDbWorker::exitWaitTick);
}

ExternalDbWorker::~ExternalDbWorker() {
    unload();
}

void ExternalDbWorker::loadWorker() {
    if (m_loaded)
        return;
    m_loaded = true;
    model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
    // A pause that was cancelled leaves its stop request behind; a new load starts both
    // machines running, or they would shut down at once and a later stop would wait for
    // a report that never comes.
    s.LoadClockingsStopState = 0;
    s.GetClockersStopState = 0;
    m_tmrLoadClockings.setInterval(s.GetClockingsTickSize > 0 ? s.GetClockingsTickSize
                                                              : DefaultLoadClockingsTickMs);
    m_tmrLoadEmployees.setInterval(s.GetClockersTickSize > 0 ? s.GetClockersTickSize
                                                             : DefaultGetClockersTickMs);
    m_networkProbeFailures = 0;
    m_exitWaited.invalidate();
    m_cancelledAtMs = -1;
    m_loadClockings.restart();
    m_getClockers.restart();
    if (isCloudClientMode(integrationModeOf(s.ConnectionType))) {
        s.GetClockersStatus = u"Booted API interface at "_s +
                              QLocale::c().toString(platform::Clock::now(), u"HH:mm dd/MM/yyyy"_s);
        s.Connected = true;
        return;
    }
    m_tmrLoadClockings.start();
    m_tmrLoadEmployees.start();
}

void ExternalDbWorker::unload() {
    m_tmrLoadClockings.stop();
    m_tmrLoadEmployees.stop();
    m_loaded = false;
}

void ExternalDbWorker::tmrLoadClockings_Timer() {
    runStep(m_tmrLoadClockings, [this] { m_loadClockings.subLoadClockingsStateMachine(); });
}

void ExternalDbWorker::tmrLoadEmployees_Timer() {
    runStep(m_tmrLoadEmployees, [this] { m_getClockers.subLoadEmpClockersStateMachine(); });
}

void ExternalDbWorker::runStep(QTimer& timer, const std::function<void()>& step) {
    if (m_app.runGate.refusesStart())
        return; // the timer keeps running and ticks again
    const state::RunGate::Hold hold(m_app.runGate);
    timer.stop();
    m_inStep = true;
    step();
    m_inStep = false;
    if (m_loaded)
        timer.start();
}

void ExternalDbWorker::cmdTimerLoadClockings_Click() {
    if (m_app.runGate.refusesStart())
        return; // a run or a step is under way; the machine's own tick carries on after it
    m_networkProbeFailures = 0;
    m_loadClockings.setState(GlngLCS_LOAD_APP);
    m_getClockers.restart();
    runStep(m_tmrLoadClockings, [this] { m_loadClockings.subLoadClockingsStateMachine(); });
}

void ExternalDbWorker::cmdTestNow_Click() {
    m_app.ExtDbSettings.ReadProfileState[0] = 1;
}

bool ExternalDbWorker::bothStopped() const {
    return m_app.ExtDbSettings.LoadClockingsStopState == 2 &&
           m_app.ExtDbSettings.GetClockersStopState == 2;
}

bool ExternalDbWorker::waitForStop(const std::function<bool()>& cancelled,
                                   std::chrono::milliseconds limit, const QString& procedure,
                                   const std::function<void()>& eachTurn) {
    limit = std::max(limit, std::chrono::milliseconds::zero());
    const bool ended = platform::waitFor(
        [&] {
            eachTurn();
            // A worker that is not loaded runs no machine that could report.
            return !m_loaded || cancelled() || bothStopped();
        },
        limit);
    if (!ended)
        m_logs.reportError(procedure, u"The database worker did not stop within %1 seconds; "
                                      u"it was left as it was"_s.arg(wholeSeconds(limit)));
    return ended;
}

void ExternalDbWorker::subShutdownExtDataBase() {
    if (isCloudClientMode(integrationModeOf(m_app.ExtDbSettings.ConnectionType)))
        return;
    askBothToStop();
    base::ProgressWindow& progress = m_app.progressWindow();
    const QString topic = u"Please wait...."_s;
    progress.subFormStartProgress(PausingCaption, topic, QString(), true, true, u"SMALL"_s);
    progress.subFormProgressUpdate(PausingCaption, topic, QString(), true, true, 10, 0);
    platform::pumpEvents();
    int counter = 0;
    int lastSecond = platform::Clock::now().time().second();
    waitForStop([&progress] { return progress.pblnCancelSelMade(); }, m_waits.pause,
                u"subShutdownExtDataBase()"_s,
                [&] {
                    const int second = platform::Clock::now().time().second();
                    if (second == lastSecond)
                        return;
                    lastSecond = second;
                    counter = (counter + 1) % 10;
                    progress.subFormProgressUpdate(PausingCaption, topic, QString(), true, true, 10,
                                                   counter);
                });
    unload();
    progress.subFormCloseProgress();
}

// A machine that has stopped already stays stopped: asked again, it would wait in its shut-down
// state for a report it has given.
void ExternalDbWorker::askBothToStop() {
    for (qint32* stopState :
         {&m_app.ExtDbSettings.LoadClockingsStopState, &m_app.ExtDbSettings.GetClockersStopState})
        if (*stopState != 2)
            *stopState = 1;
}

void ExternalDbWorker::stepTowardsStop() {
    if (!m_loaded || m_app.runGate.held())
        return;
    const bool exitWaitPassed = m_exitWaited.elapsed() >= qint64(m_waits.exit.count());
    if (m_app.ExtDbSettings.LoadClockingsStopState != 2) {
        if (exitWaitPassed)
            m_loadClockings.setState(GlngLCS_REQUIRES_SHUT_DOWN);
        tmrLoadClockings_Timer();
    }
    if (m_app.ExtDbSettings.GetClockersStopState != 2) {
        if (exitWaitPassed)
            m_getClockers.setState(GlngLES_REQUIRES_SHUT_DOWN);
        tmrLoadEmployees_Timer();
    }
}

bool ExternalDbWorker::beginExitWait() {
    askBothToStop();
    // The cloud modes send no statement: their steps end by their own transfers' bounds.
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    if (!m_inStep || isCloudClientMode(mode) || mode == IntegrationMode::CloudPush)
        return false;
    startExitWait();
    return true;
}

void ExternalDbWorker::startExitWait() {
    if (m_exitWaited.isValid())
        return;
    m_exitWaited.start();
    emit exitWaitShown(u"Waiting for the database link to end its statement (at most %1 s)"_s.arg(
        wholeSeconds(m_waits.exit)));
    m_tmrExitWait.start();
}

// The statement is cancelled from this thread, in an event of the wait for it: the driver ends
// it on the connection's thread, and the step that sent it goes on with its failure.
void ExternalDbWorker::exitWaitTick() {
    platform::db::OdbcConnection* connection = m_link.connection();
    const qint64 waited = m_exitWaited.elapsed();
    if (!m_inStep || !connection || waited < qint64(m_waits.exit.count()))
        return;
    connection->cancelStatement();
    if (m_cancelledAtMs < 0) {
        m_cancelledAtMs = waited;
        emit exitWaitShown(u"The database statement did not end within %1 s: Kestrelink "
                           u"cancelled it and closes"_s.arg(wholeSeconds(m_waits.exit)));
        return;
    }
    if (waited - m_cancelledAtMs >= CancelGraceMs)
        emit exitWaitShown(u"The database statement cannot be ended: Kestrelink has waited %1 s "
                           u"and closes once the database ends it"_s.arg(waited / 1000));
}

void ExternalDbWorker::subKillExtDataBase() {
    askBothToStop();
    emit pausingFrameRequested();
    platform::pumpEvents();
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    if (isCloudClientMode(mode) || mode == IntegrationMode::CloudPush)
        return;
    // The wait the box names is the whole wait: a statement the machines send meanwhile is
    // cancelled once it has passed.
    startExitWait();
    const auto left = m_waits.exit - std::chrono::milliseconds(m_exitWaited.elapsed());
    base::ProgressWindow& progress = m_app.progressWindow();
    if (!waitForStop([&progress] { return progress.pblnCancelSelMade(); }, left,
                     u"subKillExtDataBase()"_s, [this] { stepTowardsStop(); }))
        emit exitWaitShown(
            u"The database worker did not stop within %1 s: Kestrelink closes without it"_s.arg(
                wholeSeconds(std::chrono::milliseconds(m_exitWaited.elapsed()))));
    m_tmrExitWait.stop();
}

} // namespace kl::external_db
