#include <stdexcept>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/dedicated_thread.h"
#include "platform/event_pump.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"

using namespace std::chrono_literals;

TEST(WaitFor, RunsTimersWhileWaitingAndEndsWhenDone) {
    bool fired = false;
    QTimer::singleShot(20ms, [&] { fired = true; });
    EXPECT_TRUE(kl::test::waitGenerously([&] { return fired; }));
}

TEST(WaitFor, EndsAtTheDeadlineEvenWithThePinnedClockStill) {
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(kl::platform::waitFor([] { return false; }, 50ms));
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_LT(elapsed.elapsed(), kl::test::GenerousWait.count());
}

// A pipe whose read end stands in for a socket of our own.
class PipeWait : public ::testing::Test {
protected:
    PipeWait() { EXPECT_EQ(::pipe(ends), 0); }
    ~PipeWait() override {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    int ends[2] = {-1, -1};
};

TEST_F(PipeWait, WakesWhenTheDescriptorIsReady) {
    std::thread writer([&] {
        // A peer that answers only after the wait has begun is the behaviour under test.
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
    });
    kl::platform::DescriptorWait wait(ends[0], POLLIN, kl::test::GenerousWait);
    bool ready = false;
    while (!ready && !wait.hasExpired())
        ready = wait.sleep();
    writer.join();
    EXPECT_TRUE(ready);
    EXPECT_FALSE(wait.hasExpired());
}

TEST_F(PipeWait, LetsEventsRunWhileTheDescriptorStaysQuiet) {
    bool fired = false;
    QTimer::singleShot(20ms, [&] { fired = true; });
    kl::platform::DescriptorWait wait(ends[0], POLLIN, kl::test::GenerousWait);
    while (!fired && !wait.hasExpired())
        EXPECT_FALSE(wait.sleep());
    EXPECT_TRUE(fired);
}

TEST_F(PipeWait, EndsAtItsDeadline) {
    QElapsedTimer elapsed;
    elapsed.start();
    kl::platform::DescriptorWait wait(ends[0], POLLIN, 50ms);
    while (!wait.hasExpired())
        EXPECT_FALSE(wait.sleep());
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_LT(elapsed.elapsed(), kl::test::GenerousWait.count());
}

// A worker's failure belongs to the caller: it is thrown again on the waiting thread, as if the
// work had run there, instead of ending the program from the worker's thread.
TEST(RunWhileEventsTurn, ThrowsTheWorkersExceptionOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id thrownOn;
    try {
        kl::platform::runWhileEventsTurn([&] {
            thrownOn = std::this_thread::get_id();
            throw std::runtime_error("disk gone");
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk gone");
    }
    EXPECT_NE(thrownOn, caller);
    EXPECT_EQ(kl::platform::resultWhileEventsTurn([] { return 7; }), 7);
}

TEST(DedicatedThread, ThrowsTheCallsExceptionToTheCallerAndServesTheNextCall) {
    kl::platform::DedicatedThread thread;
    EXPECT_THROW(thread.run([] { throw std::logic_error("bad statement"); }), std::logic_error);
    EXPECT_EQ(thread.result([] { return 5; }).value_or(0), 5);
}

// A loop of steps too short for a turn of the events each still lets them run, within a few
// milliseconds, however fast its steps come.
TEST(PumpEventsWhenDue, LetsEventsRunInALoopOfShortSteps) {
    kl::platform::pumpEvents();
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!ran && elapsed.elapsed() < kl::test::GenerousWait.count())
        kl::platform::pumpEventsWhenDue();
    EXPECT_TRUE(ran);
}

// Each wait and pump that lets events run counts as one turn deeper while the events run in it.
TEST(EventTurnDepth, IsOneDeeperForEachWaitThatLetsEventsRun) {
    EXPECT_EQ(kl::platform::eventTurnDepth(), 0);
    int seenInside = -1;
    int seenNested = -1;
    QTimer::singleShot(0ms, [&] {
        seenInside = kl::platform::eventTurnDepth();
        QTimer::singleShot(0ms, [&] { seenNested = kl::platform::eventTurnDepth(); });
        kl::platform::waitFor([&] { return seenNested >= 0; }, kl::test::GenerousWait);
    });
    EXPECT_TRUE(kl::test::waitGenerously([&] { return seenNested >= 0; }));
    EXPECT_EQ(seenInside, 1);
    EXPECT_EQ(seenNested, 2);
    EXPECT_EQ(kl::platform::eventTurnDepth(), 0);
}
