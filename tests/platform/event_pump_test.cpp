#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include "platform/event_pump.h"
#include "support/pinned_clock.h"

using namespace std::chrono_literals;

TEST(WaitFor, RunsTimersWhileWaitingAndEndsWhenDone) {
    bool fired = false;
    QTimer::singleShot(20ms, [&] { fired = true; });
    EXPECT_TRUE(kl::platform::waitFor([&] { return fired; }, 2s));
}

TEST(WaitFor, EndsAtTheDeadlineEvenWithThePinnedClockStill) {
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(kl::platform::waitFor([] { return false; }, 50ms));
    EXPECT_GE(elapsed.elapsed(), 50);
    EXPECT_LT(elapsed.elapsed(), 2000);
}
