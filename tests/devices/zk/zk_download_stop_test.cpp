// STOP during a ZKTeco download, at every step and at random instants: the wait ends at once
// and the rerun writes nothing twice.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <QElapsedTimer>
#include <QTimer>

#include "support/generous_wait.h"
#include "support/test_seed.h"
#include "zk_branch_fixture.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

// A clock that waits the generous bound for every answer: only STOP ends a wait for one.
class ZkBranchStop : public ZkBranch {
protected:
    ZkBranchStop() : ZkBranch({GenerousWait, GenerousWait, 100ms}) {}
};

// STOP while the clock holds back an answer, or leaves the clear unanswered: the wait ends at
// once. During the transfer nothing is saved and the records stay on the clock; once the
// records are saved, a clear that STOP cuts off (or keeps from going out) is not taken for
// done, and the rerun leaves the records out as saved before and clears them. Either way the
// rerun leaves every clocking in the export once.
TEST_F(ZkBranchStop, StopDuringADownloadEndsItsWaitAndWritesNothingTwice) {
    struct Case {
        const char* name;
        // How the clock answers, and what must have happened before STOP is pressed, given
        // the command codes the clock received in this case.
        QString knobs;
        std::function<bool(const QList<int>& received)> stopWhen;
        int exportedLines;
        QString line;
        int clearsBeforeRerun;
        QStringList result;
        QStringList rerunResult;
    };
    const QString notCleared =
        "Clock # 1.1  - Download failed: Stopped; " + device_common::ClearNotConfirmed;
    const QList<Case> cases = {
        {"during the transfer",
         R"("replyDelayMs": {"1503": 300})",
         [](const QList<int>& received) { return received.contains(1503); },
         0,
         "Clock # 1.1  - Download failed: Stopped",
         0,
         {"0 clockings saved", "FAILED!"},
         {"3 clockings saved", "Success"}},
        {"after the save, before the clear",
         R"("replyDelayMs": {"50": 300})",
         [this](const QList<int>&) { return !exported().isEmpty(); },
         3,
         notCleared,
         0,
         {"3 clockings saved", "FAILED!"},
         {"3 clockings left out as saved before", "0 clockings saved", "Success"}},
        {"during a clear the clock never answers",
         R"("noReply": [15])",
         [](const QList<int>& received) { return received.contains(15); },
         3,
         notCleared,
         1,
         {"3 clockings saved", "FAILED!"},
         {"3 clockings left out as saved before", "0 clockings saved", "Success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_TRUE(startClock({}, R"("generatedRecords": 3, )" + c.knobs));
        // The packet log goes on from the case before.
        const qsizetype before = clock.codes().size();
        QElapsedTimer sinceStop;
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (!services.flags.StopRequested && c.stopWhen(clock.codes().mid(before))) {
                services.flags.StopRequested = true;
                sinceStop.start();
            }
        });
        stop.start(10);
        EXPECT_TRUE(dispatch(7));
        stop.stop();
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 5'000);
        services.flags.StopRequested = false;
        EXPECT_TRUE(lines().contains(c.line)) << lines().join("|").toStdString();
        EXPECT_EQ(resultMessages(), c.result);
        EXPECT_EQ(exported().count("\r\n"), c.exportedLines);
        EXPECT_EQ(clock.codes().mid(before).count(15), c.clearsBeforeRerun);
        // The session is ended all the same, without waiting for the clock's answer.
        EXPECT_TRUE(waitGenerously([&] { return clock.codes().last() == 1001; }));

        // The clock, as it answers again, still holds every record.
        clock.stop();
        ASSERT_TRUE(startClock({}, R"("generatedRecords": 3)"));
        outcomes.clear();
        EXPECT_TRUE(dispatch(7));
        EXPECT_EQ(resultMessages(), c.rerunResult);
        EXPECT_EQ(exported().count("\r\n"), 3);
        EXPECT_EQ(clock.codes().mid(before).count(15), c.clearsBeforeRerun + 1);
    }
}

// STOP at seeded-random instants of a download whose every step takes a while, each followed
// by a rerun: every clocking is in the export once, and the clock is left empty.
TEST_F(ZkBranch, StopAtAnyInstantThenARerunExportsEveryClockingOnce) {
    const unsigned seed = kl::test::testSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 12; ++round) {
        startAfresh();
        ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "replyDelayMs":
            {"1003": 20, "50": 30, "1503": 30, "1502": 20, "15": 30, "1002": 20})"));
        const int stopAfterMs = std::uniform_int_distribution<int>(0, 220)(random);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", STOP after " << stopAfterMs << " ms");
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [this] { services.flags.StopRequested = true; });
        stop.start(stopAfterMs);
        dispatch(7);
        stop.stop();
        services.flags.StopRequested = false;

        EXPECT_TRUE(dispatch(7));
        const QString text = exported();
        EXPECT_EQ(text.count("\r\n"), 10) << lines().join("|").toStdString();
        for (int user = 1; user <= 10; ++user)
            EXPECT_EQ(text.count(QString(",%1,05/03/2022,").arg(user)), 1) << user;
        EXPECT_EQ(resultMessages().last(), "Success");
    }
}

} // namespace
} // namespace kl::test
