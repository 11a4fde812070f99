#include <ctime>
#include <optional>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"
#include "support/scoped_environment.h"

using kl::platform::Clock;

namespace {

// A zone ten hours east of UTC for one test, given by rule so that no zone files are needed.
class TenHoursEast : public ::testing::Test {
protected:
    TenHoursEast() {
        m_zone.emplace("TZ", "XYZ-10");
        ::tzset();
        // A reading taken earlier in this second may still hold the old zone's offset.
        const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
        EXPECT_TRUE(kl::test::waitGenerously(
            [second] { return QDateTime::currentMSecsSinceEpoch() / 1000 != second; }));
    }
    ~TenHoursEast() override {
        m_zone.reset();
        ::tzset();
    }

private:
    std::optional<kl::test::ScopedEnvironmentVariable> m_zone;
};

TEST_F(TenHoursEast, TheLocalReadingIsTheWallClockOfTheZone) {
    const QDateTime before = QDateTime::currentDateTime();
    const Clock::Reading reading = Clock::localReading();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime read(reading.date, reading.time);
    EXPECT_LE(before, read);
    EXPECT_LE(read, after);
    EXPECT_EQ(before.offsetFromUtc(), 10 * 3600);
}

TEST(LocalReading, IsThePinnedTimeWhileTheClockIsPinned) {
    kl::test::PinnedClock pinned(QDateTime(QDate(2026, 12, 11), QTime(9, 7, 3)));
    const Clock::Reading reading = Clock::localReading();
    EXPECT_EQ(reading.date, QDate(2026, 12, 11));
    EXPECT_EQ(reading.time, QTime(9, 7, 3));
}

} // namespace
