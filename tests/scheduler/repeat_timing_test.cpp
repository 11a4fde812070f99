/*
 * Tests the pure timing helpers that the scheduler uses. They cover interval due checks,
 * whole-number interval parsing, the daily slot states and their ten-minute window, slot time
 * parsing, the next daily time, countdown texts, the status bar format, resync progress and the
 * flash-tick count behind the hourly time-zone check. Each helper takes the current time as an
 * argument, so the tests pass fixed times instead of reading a clock.
 */
#include <gtest/gtest.h>

#include "scheduler/repeat_timing.h"

using namespace Qt::StringLiterals;
using namespace kl::scheduler;

namespace {

// Fixed default day, so every case shares one calendar date unless a test passes another.
QDateTime at(int h, int m, int s = 0, QDate day = QDate(2022, 3, 5)) {
    return QDateTime(day, QTime(h, m, s));
}

// Enables only slot 0; the other slots stay disabled with empty times.
SlotTable oneSlot(const QString& time) {
    SlotTable table;
    table.enabled[0] = true;
    table.time[0] = time;
    return table;
}

} // namespace

// Interval 5: after 5s nothing is due; after 6s it is due and lastStart moves to that moment.
TEST(RepeatTiming, IntervalDueOnlyOnceMoreWholeSecondsThanTheIntervalHavePassed) {
    const QDateTime start = at(10, 0);
    const IntervalSchedule running{false, start};
    EXPECT_FALSE(stepIntervalSchedule(running, false, 5, true, start.addSecs(5)).due);
    const IntervalSchedule due = stepIntervalSchedule(running, false, 5, true, start.addSecs(6));
    EXPECT_TRUE(due.due);
    EXPECT_EQ(due.lastStart, start.addSecs(6));
    // Zero seconds: continuous is due on every tick, periodic only after a second.
    EXPECT_TRUE(stepIntervalSchedule(running, false, 0, true, start).due);
    EXPECT_FALSE(stepIntervalSchedule(running, false, 0, false, start).due);
    // An empty list stays clear and pushes its start one interval ahead.
    const IntervalSchedule empty = stepIntervalSchedule({true, start}, true, 300, false, start);
    EXPECT_FALSE(empty.due);
    EXPECT_EQ(empty.lastStart, start.addSecs(300));
}

// Spaces are trimmed and zero is accepted. Empty text, decimals, negatives, words and exponent
// forms all give no value.
TEST(RepeatTiming, IntervalTextMustBeAWholeNumber) {
    EXPECT_EQ(wholeInterval(u" 15 "_s), 15);
    EXPECT_EQ(wholeInterval(u"0"_s), 0);
    for (const QString& bad : {u""_s, u"1.5"_s, u"-3"_s, u"ten"_s, u"1e3"_s})
        EXPECT_FALSE(wholeInterval(bad)) << bad.toStdString();
}

// The 09:00 slot is due from 09:00:00, stays Taken through 09:10:59 once claimed, and returns to
// Idle at 09:11. A first step at 09:10 is already too late and leaves it Idle.
TEST(RepeatTiming, DailySlotIsDueForTenMinutesAndRearmsAfterItsWindow) {
    SlotTable table = oneSlot(u"09:00"_s);
    EXPECT_FALSE(stepSlots(table, at(8, 59, 59)));
    EXPECT_TRUE(stepSlots(table, at(9, 0, 0)));
    EXPECT_EQ(takeDueSlot(table, at(9, 3)), 0);
    for (const QDateTime& now : {at(9, 3), at(9, 9, 59), at(9, 10, 59)}) {
        stepSlots(table, now);
        EXPECT_EQ(table.state[0], SlotTaken) << now.toString().toStdString();
    }
    stepSlots(table, at(9, 11));
    EXPECT_EQ(table.state[0], SlotIdle);

    SlotTable late = oneSlot(u"09:00"_s);
    EXPECT_FALSE(stepSlots(late, at(9, 10)));
    EXPECT_EQ(late.state[0], SlotIdle);
}

// A slot taken late one evening is due again at the same time the next day, with no step in
// between to reset it.
TEST(RepeatTiming, LateSlotRunsOnConsecutiveDays) {
    SlotTable table = oneSlot(u"23:55"_s);
    const QDate first(2022, 3, 5);
    for (const QDate day : {first, first.addDays(1)}) {
        EXPECT_TRUE(stepSlots(table, at(23, 55, 0, day))) << day.toString().toStdString();
        EXPECT_EQ(takeDueSlot(table, at(23, 55, 1, day)), 0);
        stepSlots(table, at(23, 59, 59, day));
        EXPECT_EQ(table.state[0], SlotTaken);
    }
}

// At 13:00 only slot 1 is marked; claiming it once leaves nothing further to take.
TEST(RepeatTiming, SlotBecomingDueMarksOnlyItself) {
    SlotTable table;
    table.enabled = {true, true, false, false, false, false};
    table.time[0] = u"08:00"_s;
    table.time[1] = u"13:00"_s;
    EXPECT_TRUE(stepSlots(table, at(13, 0)));
    EXPECT_EQ(table.state[0], SlotIdle);
    EXPECT_EQ(takeDueSlot(table, at(13, 0)), 1);
    EXPECT_EQ(takeDueSlot(table, at(13, 0)), std::nullopt);
}

// 17:30 gives 1050, "09:15:00 PM" gives 1275, and unreadable text falls back to 0.
TEST(RepeatTiming, UnreadableSlotTimeCountsAsMidnight) {
    EXPECT_EQ(minuteOfDay(u"nonsense"_s), 0);
    EXPECT_EQ(minuteOfDay(u"17:30"_s), 17 * 60 + 30);
    EXPECT_EQ(minuteOfDay(u"09:15:00 PM"_s), 21 * 60 + 15);
}

// The slot must be strictly after the current minute. At 17:00 the 17:00 slot is skipped and the
// result wraps to 08:00; with no slot enabled the result is "Not Set".
TEST(RepeatTiming, NextDailyTimeIsTheFirstSlotAfterThisMinute) {
    std::array<bool, SlotCount> enabled{true, true, false, false, false, false};
    std::array<QString, SlotCount> time{u"08:00"_s, u"17:00"_s};
    const struct {
        QDateTime now;
        QString shown;
    } cases[] = {{at(12, 0), u"17:00"_s}, {at(18, 0), u"08:00"_s}, {at(17, 0), u"08:00"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(nextDailyTime(enabled, time, c.now), c.shown) << c.now.toString().toStdString();
    EXPECT_EQ(nextDailyTime({}, time, at(12, 0)), u"Not Set"_s);
}

// Over 60s shows whole minutes rounded down (119 gives 1min, 850 gives 14min); 60s or less shows
// seconds; negative shows "Now!".
TEST(RepeatTiming, Countdowns) {
    const struct {
        qint64 left;
        QString shown;
    } cases[] = {{119, u"1min"_s}, {850, u"14min"_s}, {60, u"60sec"_s},
                 {45, u"45sec"_s}, {0, u"0sec"_s},    {-1, u"Now!"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(periodicCountdownText(c.left), c.shown) << c.left;

    const QDateTime now = at(10, 0);
    EXPECT_EQ(continuousCountdown(5, now.addSecs(-2), now).text, u"3sec"_s);
    EXPECT_EQ(continuousCountdown(5, now.addSecs(-6), now).text, u"Now!"_s);
    // A start 300s in the future is pulled back to now, so the full 5sec is shown.
    const ContinuousCountdown ahead = continuousCountdown(5, now.addSecs(300), now);
    EXPECT_EQ(ahead.text, u"5sec"_s);
    EXPECT_EQ(ahead.lastStart, now);
}

// Two spaces follow the weekday. With 25s left the bar value is 5, and with none left there is no
// pause.
TEST(RepeatTiming, StatusBarTimeAndResyncProgress) {
    EXPECT_EQ(statusBarTime(at(8, 1, 2)), u"Sat  Mar 5 2022 08:01:02"_s);

    const QDateTime now = at(10, 0);
    const auto pause = resyncProgress(now.addSecs(25), now);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->information, u"Re-enabling Comms in 25 seconds"_s);
    EXPECT_EQ(pause->barValue, 5);
    EXPECT_FALSE(resyncProgress(now, now));
}

// Method "1" returns false for FlashTicksPerHour ticks, true on the next, and resets the counter
// to 0. Method "0" returns false and leaves the counter untouched.
TEST(RepeatTiming, TimeZoneCheckOnEvery7201stFlashTickOfTheAutomaticMethod) {
    int ticks = 0;
    for (int i = 1; i <= FlashTicksPerHour; ++i)
        ASSERT_FALSE(countTimeZoneTick(u"1"_s, ticks));
    EXPECT_TRUE(countTimeZoneTick(u"1"_s, ticks));
    EXPECT_EQ(ticks, 0);
    int manual = FlashTicksPerHour;
    EXPECT_FALSE(countTimeZoneTick(u"0"_s, manual));
    EXPECT_EQ(manual, FlashTicksPerHour);
}
