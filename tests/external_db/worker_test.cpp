/*
 * Tests the external database worker and its load-clockings state machine with no database to
 * reach. The fixture points the worker at a data source that does not exist, turns on the audit
 * and general-error logs, and gives both loads a tick size of 5. Some tests drive the machine one
 * step at a time under a pinned clock. Others start the worker and watch the timers, the
 * exitWaitShown signal and the two stop states. A stop state of 2 is what a finished stop leaves,
 * and 1 is what a machine that did not stop in time leaves.
 */
#include "external_db/external_db_worker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "state/app_context.h"
#include "support/generous_wait.h"
#include "support/odbc_sources.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class WorkerWithoutDatabase : public ::testing::Test {
protected:
    WorkerWithoutDatabase() {
        test::OdbcSources::shared();
        m_app.settings.AuditLogEnabled = true;
        m_app.settings.LogGeneralErrors = true;
        model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
        s.Enabled = true;
        s.ConnectionType = u"TempovantV2"_s;
        // No ODBC source has this name, so every connection check fails with the connection error
        // seen in the tests below.
        s.ODBC_DSN = u"NoSuchSource"_s;
        s.GetClockingsTickSize = 5;
        s.GetClockersTickSize = 5;
    }

    // Joins the text of every file under Logs/General Logs in the temporary program folder, read
    // as Latin-1, so a test can search what the worker logged; it returns an empty string when
    // nothing was written.
    QString errorLog() const {
        QString text;
        const QDir logs(m_folder.filePath(u"Logs/General Logs"_s));
        for (const QString& name : logs.entryList(QDir::Files))
            text += QString::fromLatin1(m_folder.readFile(u"Logs/General Logs/"_s + name));
        return text;
    }

    test::TempProgramFolder m_folder;
    state::AppContext m_app;
};

TEST_F(WorkerWithoutDatabase, ABadDataSourceCountsDownItsRetriesThenStartsOver) {
    test::PinnedClock clock(QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    ExternalDbWorker worker(m_app);
    LoadClockingsMachine& machine = worker.loadClockings();
    machine.restart();
    const QString& status = m_app.ExtDbSettings.LoadClockingsStatus;
    // The first step only boots and sets the booting status; the second tries the connection,
    // fails, and keeps the machine in the check-connection state with one attempt counted.
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(status, u"Booting Load Clockings interface......"_s);
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(status, u"ODBC/Connection Error"_s);
    EXPECT_EQ(machine.state(), GlngLCS_CHECK_CONNECTION);

    struct Step {
        std::chrono::seconds after;
        QString status;
        qint32 retries;
    };
    // Each wait is 10 s and counted from its start. After 3 s, 7 are left; 8 s more passes the
    // wait and counts attempt 2. After 1 s of the next wait, 9 remain; 10 s more ends it with
    // attempt 3.
    const Step steps[] = {
        {0s, u"ODBC/Connection Error"_s, 1},
        {3s, u"Checking ODBC connection again in 7 seconds. Attempt#1"_s, 1},
        {8s, u"ODBC/Connection Error"_s, 2},
        {1s, u"Checking ODBC connection again in 9 seconds. Attempt#2"_s, 2},
        {10s, u"ODBC/Connection Error"_s, 3},
    };
    for (const Step& step : steps) {
        clock.advance(step.after);
        machine.subLoadClockingsStateMachine();
        EXPECT_EQ(status, step.status);
        EXPECT_EQ(machine.connectionRetryCount(), step.retries);
    }
    // After the third failed attempt the next step gives up: the count goes back to 0, Connected
    // stays false, and the machine passes through resaving remaining transactions before starting
    // over at initialise.
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(machine.state(), glngLCS_RESAVE_REMAINING_TRANSACTIONS);
    EXPECT_EQ(machine.connectionRetryCount(), 0);
    EXPECT_FALSE(m_app.ExtDbSettings.Connected);
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(machine.state(), GlngLCS_INTIALISE);
}

TEST_F(WorkerWithoutDatabase, TheNetworkProbeGoesOnlyWhereTheSettingPoints) {
    ExternalDbWorker worker(m_app);
    LoadClockingsMachine& machine = worker.loadClockings();
    // No address configured: nothing is probed and the cycle starts again.
    machine.setState(GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE);
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(machine.state(), GlngLCS_INTIALISE);

    // A loopback address answers at the first probe, so the machine goes back to initialise just
    // as it does with no address.
    m_app.ExtDbSettings.NetworkProbeAddress = u"127.0.0.1"_s;
    machine.setState(GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE);
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(machine.state(), GlngLCS_INTIALISE);

    // An address that never answers: three probes, then the machine gives up and starts over.
    m_app.ExtDbSettings.NetworkProbeAddress = u"not-an-address"_s;
    machine.setState(GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE);
    // Each of the first three steps on an unreachable address stays in the probe state, and the
    // fourth step leaves it.
    for (int probe = 0; probe < 3; ++probe) {
        machine.subLoadClockingsStateMachine();
        EXPECT_EQ(machine.state(), GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE);
    }
    machine.subLoadClockingsStateMachine();
    EXPECT_EQ(machine.state(), glngLCS_RESAVE_REMAINING_TRANSACTIONS);
}

TEST_F(WorkerWithoutDatabase, PauseAndExitBothReachTheStoppedState) {
    ExternalDbWorker worker(m_app, {kl::test::GenerousWait, kl::test::GenerousWait});
    worker.loadWorker();
    // The machine reaches the check-connection state only after a real timer tick has run a step,
    // so the shutdown below meets a running worker.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return worker.loadClockings().state() == GlngLCS_CHECK_CONNECTION; },
                        kl::test::GenerousWaitMs));
    // The shutdown sets both stop states to 2 and unloads the worker.
    worker.subShutdownExtDataBase();
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 2);
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStopState, 2);
    EXPECT_FALSE(worker.loaded());

    // The next load clears the stop requests, so the exit has running machines to stop.
    worker.loadWorker();
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 0);
    QSignalSpy frame(&worker, &ExternalDbWorker::pausingFrameRequested);
    QSignalSpy said(&worker, &ExternalDbWorker::exitWaitShown);
    // The exit asks once for the pausing frame and shows one message about what it waits for, and
    // it leaves load clockings in the shut-down state.
    worker.subKillExtDataBase();
    EXPECT_EQ(frame.count(), 1);
    ASSERT_EQ(said.count(), 1);
    EXPECT_TRUE(said[0][0].toString().startsWith(u"Waiting for the database link"_s));
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 2);
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStopState, 2);
    EXPECT_EQ(worker.loadClockings().state(), GlngLCS_SHUT_DOWN);
}

// The exit began while other work ran, and the machines stopped at their ticks before the
// clean-up: asked again, they are not put back to wait for a report they have given.
TEST_F(WorkerWithoutDatabase, AnExitAfterTheMachinesStoppedWaitsForNothing) {
    ExternalDbWorker worker(m_app, {kl::test::GenerousWait, kl::test::GenerousWait});
    worker.loadWorker();
    // Right after a load, beginExitWait reports false; the machines then stop at their own ticks,
    // and each reports 2.
    EXPECT_FALSE(worker.beginExitWait());
    ASSERT_TRUE(kl::test::waitGenerously([&] {
        return m_app.ExtDbSettings.LoadClockingsStopState == 2 &&
               m_app.ExtDbSettings.GetClockersStopState == 2;
    }));
    QSignalSpy said(&worker, &ExternalDbWorker::exitWaitShown);
    const auto start = std::chrono::steady_clock::now();
    // With both machines already stopped, the exit returns well within the generous wait and shows
    // only its first message.
    worker.subKillExtDataBase();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kl::test::GenerousWait);
    EXPECT_EQ(said.count(), 1);
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 2);
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStopState, 2);
}

// The machines cannot take a step while something else holds the run gate.
TEST_F(WorkerWithoutDatabase, AMachineThatCannotStopIsLeftAfterTheWait) {
    // A tick size this large keeps the load-clockings timer from firing while the test runs.
    m_app.ExtDbSettings.GetClockingsTickSize = 30000;
    ExternalDbWorker worker(m_app, {300ms, 300ms});
    worker.loadWorker();
    // The hold lasts to the end of the test, so no machine step can run while the exit waits its
    // 300 ms bound.
    const state::RunGate::Hold otherWork(m_app.runGate);
    QSignalSpy said(&worker, &ExternalDbWorker::exitWaitShown);
    const auto start = std::chrono::steady_clock::now();
    worker.subKillExtDataBase();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kl::test::GenerousWait);
    // Load clockings never got to step, so its stop request stays at 1, and the worker writes the
    // failed stop to the general error log.
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 1);
    EXPECT_TRUE(errorLog().contains(u"did not stop within"_s)) << errorLog().toStdString();
    // The person who closed the window hears what the exit waits for, how long at most, and
    // what follows when that was not enough.
    ASSERT_EQ(said.count(), 2);
    EXPECT_EQ(said[0][0].toString(),
              u"Waiting for the database link to end its statement (at most 1 s)"_s);
    EXPECT_EQ(said[1][0].toString(),
              u"The database worker did not stop within 1 s: Kestrelink closes without it"_s);
}

TEST_F(WorkerWithoutDatabase, TheCloudClientModesBootWithoutRunningAMachine) {
    test::PinnedClock clock(QDateTime(QDate(2024, 3, 5), QTime(8, 7)));
    m_app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv2"_s;
    ExternalDbWorker worker(m_app);
    worker.loadWorker();
    // The boot status carries the pinned time as hours:minutes day/month/year.
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStatus, u"Booted API interface at 08:07 05/03/2024"_s);
    EXPECT_TRUE(m_app.ExtDbSettings.Connected);
    EXPECT_FALSE(worker.tmrLoadClockings().isActive());
    worker.subShutdownExtDataBase();
    // In this mode no machine was started, so the shutdown has no stop request to record.
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 0);
}

} // namespace
} // namespace kl::external_db
