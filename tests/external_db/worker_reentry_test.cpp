#include "external_db/external_db_worker.h"

#include <gtest/gtest.h>

#include <optional>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include "external_db/sql_text.h"
#include "external_db_test_database.h"
#include "support/generous_wait.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;

class WorkerReentry : public test::EngineDatabase {
protected:
    // Both loads due at every tick, and the link's engine probe held back on a table lock of
    // the test's own connection until the test commits.
    void holdTheEngineProbe() {
        setCounters(1);
        m_app.ExtDbSettings.GetClockingsTickSize = 1;
        m_app.ExtDbSettings.GetClockersTickSize = 1;
        platform::db::DbError error;
        ASSERT_TRUE(m_db.beginTransaction(error)) << error.text.toStdString();
        exec(u"LOCK TABLE tblSystemVars IN ACCESS EXCLUSIVE MODE"_s);
    }
    // The worker's step waits in the engine probe: the link is open, its engine not yet known.
    bool inEngineProbe() const {
        return m_worker->link().connection() && m_worker->link().databaseType() == AccessDatabase;
    }
};

// The link's engine probe is held on a table lock of the test's own connection, so the step
// that opens the link waits on the server while events run. The timers' ticks and a load-now
// click that come meanwhile start no second step: neither machine moves until the step ends.
TEST_P(WorkerReentry, TicksAndALoadNowClickDuringASlowStepStartNoOtherStep) {
    if (QString::fromLatin1(GetParam()) != u"postgres"_s)
        GTEST_SKIP() << "only a server holds a statement back on a lock";
    ASSERT_NO_FATAL_FAILURE(holdTheEngineProbe());

    ExternalDbWorker& worker = *m_worker;
    const auto inSlowStep = [this] {
        return inEngineProbe();
    };
    int ticksDuringStep = 0;
    for (const QTimer* timer : {&worker.tmrLoadClockings(), &worker.tmrLoadEmployees()})
        QObject::connect(timer, &QTimer::timeout, [&] { ticksDuringStep += inSlowStep() ? 1 : 0; });

    struct Seen {
        qint32 loadClockings;
        qint32 getClockers;
        QString status;
    };
    const auto seen = [&] {
        return Seen{worker.loadClockings().state(), worker.getClockers().state(),
                    m_app.ExtDbSettings.LoadClockingsStatus};
    };
    std::optional<Seen> atStart;
    bool clicked = false;
    bool moved = false;
    bool released = false;
    QTimer observer;
    QObject::connect(&observer, &QTimer::timeout, [&] {
        if (released || !inSlowStep())
            return;
        if (!atStart)
            atStart = seen();
        if (!clicked) {
            clicked = true;
            worker.cmdTimerLoadClockings_Click();
        }
        const Seen now = seen();
        moved |= now.loadClockings != atStart->loadClockings ||
                 now.getClockers != atStart->getClockers || now.status != atStart->status;
        if (ticksDuringStep >= 3 || moved) {
            // No more ticks: a step started in error would otherwise start others beneath it.
            worker.unload();
            released = true;
            platform::db::DbError commitError;
            EXPECT_TRUE(m_db.commit(commitError)) << commitError.text.toStdString();
        }
    });
    observer.start(1);
    worker.loadWorker();
    EXPECT_TRUE(test::waitGenerously(
        [&] { return released && worker.link().databaseType() == SqlServerDatabase; }));

    EXPECT_TRUE(clicked);
    EXPECT_GE(ticksDuringStep, 3);
    EXPECT_FALSE(moved);
}

// The exit begun while a step waits on a statement that the test's connection holds back on a
// lock it never lets go: the box says at once what the exit waits for and the longest it will;
// once that has passed the statement is cancelled, the step ends, and the machines stop. The
// events run all the while.
TEST_P(WorkerReentry, AnExitDuringAHeldStatementCancelsItAfterTheBound) {
    if (QString::fromLatin1(GetParam()) != u"postgres"_s)
        GTEST_SKIP() << "only a server holds a statement back on a lock";
    m_worker.reset();
    m_worker = std::make_unique<ExternalDbWorker>(
        m_app, WorkerWaits{std::chrono::seconds(1), std::chrono::seconds(1)});
    m_worker->loadClockings().restart();
    ASSERT_NO_FATAL_FAILURE(holdTheEngineProbe());

    ExternalDbWorker& worker = *m_worker;
    QSignalSpy said(&worker, &ExternalDbWorker::exitWaitShown);
    int turnsWhileWaiting = 0;
    std::optional<bool> stepWaitedFor;
    QElapsedTimer sinceExit;
    // A timer of its own: Qt does not deliver a timer's tick again while its slot runs.
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout,
                     [&] { turnsWhileWaiting += stepWaitedFor && m_app.runGate.held() ? 1 : 0; });
    turns.start(1);
    QTimer observer;
    QObject::connect(&observer, &QTimer::timeout, [&] {
        if (stepWaitedFor || !inEngineProbe())
            return;
        observer.stop();
        sinceExit.start();
        stepWaitedFor = worker.beginExitWait();
    });
    observer.start(1);
    worker.loadWorker();
    ASSERT_TRUE(test::waitGenerously([&] { return stepWaitedFor && !m_app.runGate.held(); }));
    const qint64 stepEndedAfterMs = sinceExit.elapsed();
    worker.subKillExtDataBase();
    worker.unload();
    platform::db::DbError commitError;
    EXPECT_TRUE(m_db.commit(commitError)) << commitError.text.toStdString();

    EXPECT_TRUE(*stepWaitedFor);
    ASSERT_GE(said.count(), 2);
    EXPECT_EQ(said[0][0].toString(),
              u"Waiting for the database link to end its statement (at most 1 s)"_s);
    EXPECT_EQ(
        said[1][0].toString(),
        u"The database statement did not end within 1 s: Kestrelink cancelled it and closes"_s);
    EXPECT_GE(stepEndedAfterMs, 1000);
    EXPECT_LT(stepEndedAfterMs, 5000);
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 2);
    EXPECT_EQ(m_app.ExtDbSettings.GetClockersStopState, 2);
    EXPECT_GT(turnsWhileWaiting, 10);
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkerReentry, ::testing::Values("postgres", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
