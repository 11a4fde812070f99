#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "base/waits.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"

using namespace std::chrono_literals;

TEST(SubWaitSeconds, ZeroOrLessReturnsAtOnce) {
    // A pinned clock never reaches an end time, so only an immediate return passes quickly.
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
    QElapsedTimer elapsed;
    elapsed.start();
    kl::base::subWaitSeconds(0);
    kl::base::subWaitSeconds(-5);
    EXPECT_LT(elapsed.elapsed(), kl::test::GenerousWait.count());
}

TEST(SubWaitSeconds, EndsWhenTheWholeSecondClockReachesTheEndAndRunsEventsMeanwhile) {
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0, 0, 900)));
    int ticks = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        ++ticks;
        clock.advance(1s);
    });
    mover.start(1ms);
    QElapsedTimer elapsed;
    elapsed.start();
    kl::base::subWaitSeconds(20);
    // 10:00:00.9 waits for 10:00:20; the first step to 10:00:01.9 counts as a whole second.
    EXPECT_EQ(ticks, 20);
    EXPECT_LT(elapsed.elapsed(), kl::test::GenerousWait.count());
}

TEST(SubWaitTimer, LastsOneTickAndLetsEventsRun) {
    QTimer tmrWait;
    bool eventRan = false;
    QTimer::singleShot(0ms, [&] { eventRan = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    kl::base::subWaitTimer(tmrWait, 100);
    // Coarse timers may fire up to 5% early; anything near 100 ms shows the wait lasted a tick.
    EXPECT_GE(elapsed.elapsed(), 80);
    EXPECT_TRUE(eventRan);
    EXPECT_FALSE(tmrWait.isActive());
}

TEST(SubWaitTimer, AWaitStartedInsideAnotherEndsBothAtTheNextTick) {
    QTimer tmrWait;
    bool innerReturned = false;
    QTimer::singleShot(10ms, [&] {
        kl::base::subWaitTimer(tmrWait, 50);
        innerReturned = true;
    });
    kl::base::subWaitTimer(tmrWait, 5000);
    EXPECT_TRUE(innerReturned);
    EXPECT_FALSE(tmrWait.isActive());
}
