/*
 * Tests drive RepeatSchedule through its timer slots with a pinned clock and a double that records
 * each sequence it is asked to start. They check when the continuous, periodic and daily sequences
 * start, how holds and resync pauses hold them back, and what the view shows afterwards. The
 * fixture builds the mailer, the alarm and then the schedule from the shared app context, in
 * declaration order, because each one takes the earlier members by reference.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include <QStringList>

#include "legacy/link/link_services.h"
#include "platform/event_pump.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequences.h"
#include "scheduler/repeat_timing.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/recording_neighbours.h"
#include "support/temp_program_folder.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Each start is recorded by name, so the tests can check both which sequences ran and how often.
class RecordingSequences final : public kl::scheduler::RepeatSequences {
public:
    void subRunContinuousSequence() override { runs << u"continuous"_s; }
    void subRunPeriodicSequence() override {
        runs << u"periodic"_s;
        // The throw comes after the name is recorded, so a failing run still counts as an attempt.
        if (failing)
            throw std::runtime_error("out of memory");
    }
    void subRunDailySequence() override { runs << u"daily"_s; }
    QStringList runs;
    bool failing = false;
};

class RepeatScheduleTest : public ::testing::Test {
protected:
    // Both last-start times are set to the pinned now, so every interval is counted from the
    // fixture's construction.
    RepeatScheduleTest() {
        // Each run's end rewrites AAA_LastRun.TXT in the data folder.
        app.settings.ClockImportExportDir[0] = folder.path();
        app.settings.RepeatEnabled = true;
        app.settings.RepeatMin = u"10"_s;
        app.settings.RepeatContMin = u"5"_s;
        app.repeat.ContinuousLastStart = kl::platform::Clock::now();
        app.repeat.PeriodicLastStart = kl::platform::Clock::now();
    }
    // One pass of both timers, system timer first, as the tests expect them to run.
    void tick() {
        schedule.tmrSystem_Timer();
        schedule.tmrRepeat_Timer();
    }

    kl::test::TempProgramFolder folder;
    // Pinned ten seconds before 13:00, so advancing 10s lands exactly on the 13:00 daily slot.
    kl::test::PinnedClock clock{QDateTime(QDate(2022, 3, 5), QTime(12, 59, 50))};
    kl::state::AppContext app;
    kl::test::RecordingNeighbours neighbours;
    kl::test::NoRunLog runLog;
    kl::scheduler::AlarmMailer mailer{app};
    kl::scheduler::AlarmNotification alarm{app, mailer, runLog};
    RecordingSequences sequences;
    kl::scheduler::RepeatSchedule schedule{app, sequences, neighbours, alarm};
};

} // namespace

// RepeatContMin of 5 with a non-empty list: 5s elapsed is not enough, and the sixth second starts
// the run.
TEST_F(RepeatScheduleTest, ContinuousRunsOnceSixWholeSecondsHavePassed) {
    app.settings.RepeatContinuousCommands = u"13"_s;
    clock.advance(5s);
    tick();
    EXPECT_TRUE(sequences.runs.isEmpty());
    clock.advance(1s);
    tick();
    EXPECT_EQ(sequences.runs, QStringList{u"continuous"_s});
    EXPECT_EQ(schedule.view().continuousTime, u"Done"_s);
    EXPECT_EQ(schedule.view().continuousFrame, kl::scheduler::FrameColour::Run);
}

// The 08:00 slot is never due; the 13:00 slot is due at 13:00:00. The hold keeps it Pending, and
// three ticks after release run it only once because the slot is taken.
TEST_F(RepeatScheduleTest, DueSlotRunsTheDailySequenceOnceAndHoldStopsEverything) {
    app.settings.RepeatEvents = u"13"_s;
    app.settings.RepeatProfileEnabled[0] = true;
    app.settings.RepeatProfileTime[0] = u"08:00"_s;
    app.settings.RepeatProfileEnabled[1] = true;
    app.settings.RepeatProfileTime[1] = u"13:00"_s;
    clock.advance(10s);
    app.flags.RepeatOnHold = true;
    tick();
    EXPECT_TRUE(sequences.runs.isEmpty());
    EXPECT_EQ(schedule.view().dailyTime, u"Pending"_s);
    app.flags.RepeatOnHold = false;
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(sequences.runs, QStringList{u"daily"_s});
}

// A periodic interval of "1.5" is rejected as no whole number, so even an hour's wait starts
// nothing; "1" starts it on the next tick.
TEST_F(RepeatScheduleTest, PeriodicIntervalThatIsNoWholeNumberStaysIdle) {
    app.settings.RepeatOptions = u"13"_s;
    app.settings.RepeatMin = u"1.5"_s;
    clock.advance(1h);
    tick();
    tick();
    EXPECT_TRUE(sequences.runs.isEmpty());
    app.settings.RepeatMin = u"1"_s;
    tick();
    EXPECT_EQ(sequences.runs, QStringList{u"periodic"_s});
}

// PeriodicDue is set by hand to bypass timing. The exception from the first run must not escape
// tmrRepeat_Timer or block the second.
TEST_F(RepeatScheduleTest, FailingRunIsTrappedAndTheNextOneStillStarts) {
    app.settings.RepeatOptions = u"13"_s;
    sequences.failing = true;
    app.repeat.PeriodicDue = true;
    schedule.tmrRepeat_Timer();
    sequences.failing = false;
    app.repeat.PeriodicDue = true;
    schedule.tmrRepeat_Timer();
    EXPECT_EQ(sequences.runs, QStringList({u"periodic"_s, u"periodic"_s}));
}

// A hold time 25s ahead puts repeats on hold. After it passes, the resync ends, but the open
// settings window keeps the hold until it closes.
TEST_F(RepeatScheduleTest, ResyncPauseLeavesTheSettingsHoldInPlace) {
    app.settings.ResyncPending = true;
    app.run.ResyncHoldTime = kl::platform::Clock::now().addSecs(25);
    schedule.tmrSystem_Timer();
    EXPECT_TRUE(app.flags.RepeatOnHold);
    app.flags.SettingsOpen = true;
    clock.advance(26s);
    schedule.tmrSystem_Timer();
    EXPECT_FALSE(app.settings.ResyncPending);
    EXPECT_TRUE(app.flags.RepeatOnHold);

    app.flags.SettingsOpen = false;
    app.settings.ResyncPending = true;
    schedule.tmrSystem_Timer();
    EXPECT_FALSE(app.flags.RepeatOnHold);
}

// The hour's time-zone check comes while a command waits for its clock: the check, which
// reads the settings back into the clock table, waits for the first tick after the command.
TEST_F(RepeatScheduleTest, TheHourlyTimeZoneCheckWaitsUntilTheRunningCommandHasEnded) {
    // Method "1" with FlashTicksPerHour + 1 flash ticks makes the hourly check due.
    app.settings.TimeZoneUpdateMethod = u"1"_s;
    for (int tick = 0; tick <= kl::scheduler::FlashTicksPerHour; ++tick)
        schedule.tmrFlash_Timer();
    {
        // The tick comes from the events that the waiting command lets run.
        const kl::state::RunGate::Hold command(app.runGate);
        const kl::platform::EventTurn waitOfTheCommand;
        schedule.tmrSystem_Timer();
        EXPECT_FALSE(neighbours.calls.contains(u"subCheckTimeZoneUpdateDue"_s));
    }
    // Two ticks after the command ends run the check once, not once per tick.
    schedule.tmrSystem_Timer();
    schedule.tmrSystem_Timer();
    EXPECT_EQ(neighbours.calls.count(u"subCheckTimeZoneUpdateDue"_s), 1);
}

// Two flash ticks toggle the banner on and then off. The 10-minute periodic setting shows as
// "10min", and no enabled slot shows "Not Set".
TEST_F(RepeatScheduleTest, FlashTickBlinksTheBannerAndShowsTheHold) {
    app.flags.RepeatOnHold = true;
    schedule.tmrFlash_Timer();
    EXPECT_TRUE(schedule.view().repeatLabelVisible);
    EXPECT_EQ(schedule.view().repeatLabelCaption, u"REPEAT ON HOLD"_s);
    schedule.tmrFlash_Timer();
    EXPECT_FALSE(schedule.view().repeatLabelVisible);
    EXPECT_EQ(schedule.view().periodicTime, u"10min"_s);
    EXPECT_EQ(schedule.view().dailyTime, u"Not Set"_s);
}
