/*
 * Tests ReplyTimeout. The fixture starts it for a LinkAttempt, then calls tmrTimeOut_Timer once
 * per simulated second while moving the pinned clock forward. When the time-out fires, it ends the
 * attempt with a failure and writes a progress line. It then acts by the clock's connection type
 * in FakeClockTable: a serial clock gets its port closed, network types have the TCP wait settled
 * as refused, and a modem clock gets neither. In unattended mode it also writes a run log line and
 * a result line.
 */
#include <gtest/gtest.h>

#include "legacy/link/link_attempt.h"
#include "legacy/link/reply_timeout.h"
#include "link_test_support.h"
#include "support/pinned_clock.h"
#include "support/recording_link_progress.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

using kl::legacy::link::LinkAttempt;
using kl::legacy::link::ReplyTimeout;
using namespace std::chrono_literals;

namespace {

class TimeOut : public ::testing::Test {
protected:
    TimeOut() {
        services.settings.AuditLogEnabled = true;
        services.settings.LogGeneralErrors = true;
        // Audit and error logging are on so that the out-of-table test can find its error in the
        // audit log.
        start(13);
    }

    // A new attempt of a request of `command` to clock 0, whose reply time-out starts now.
    void start(qint16 command, qint16 clockIndex = 0) {
        attempt.start({.command = command,
                       .code = "STA",
                       .frame = "frame",
                       .sequenceDigit = 1,
                       .clockIndex = clockIndex,
                       .clockLabel = "1.1"});
        timeout.start(attempt);
    }
    // Ticks as the 1 s timer would, moving the program clock with it; returns the tick on
    // which the time-out fired, or 0.
    int tickUntilFired(int maxTicks) {
        // Ticks are counted from 1, so the returned number equals the timer calls made;
        // attempt.ended() is the sign that the time-out fired.
        for (int tick = 1; tick <= maxTicks; ++tick) {
            clock.advance(1s);
            timeout.tmrTimeOut_Timer();
            if (attempt.ended())
                return tick;
        }
        return 0;
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 0))};
    kl::test::StandaloneFamilyServices services;
    kl::test::FakeClockTable clocks;
    kl::test::RecordingServices files;
    kl::test::RecordingLinkProgress progress;
    ReplyTimeout timeout{services, progress, clocks, files};
    LinkAttempt attempt;
};

TEST_F(TimeOut, RunsOnAOneSecondTimerFromStartUntilItFires) {
    EXPECT_TRUE(timeout.isRunning());
    timeout.stop();
    EXPECT_FALSE(timeout.isRunning());
    // tickUntilFired moves the clock by 1 s per tick, matching this interval.
    EXPECT_EQ(ReplyTimeout::TickInterval, 1000ms);
}

TEST_F(TimeOut, SilentSerialClockTimesOutOnTheTickAfterItsSeconds) {
    const struct {
        const char* name;
        qint16 command;
        qint16 timeoutSeconds;
        int expectedTick;
    } cases[] = {
        {"GetStatus", 13, 3, 4},
        {"DownloadBiometricImages", 27, 3, 14},
        {"UploadBiometricImage", 28, 3, 14},
        {"NoSeconds", 13, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clocks.clock.TimeoutSeconds = c.timeoutSeconds;
        // Recorders are cleared so that each case sees only its own calls, not those of earlier
        // cases.
        files.calls.clear();
        progress.lines.clear();
        start(c.command);

        EXPECT_EQ(tickUntilFired(30), c.expectedTick);
        EXPECT_EQ(progress.lines, QStringList{"Clock # 1.1 -  > Timed Out"});
        EXPECT_TRUE(attempt.ended());
        EXPECT_FALSE(attempt.answered());
        EXPECT_EQ(attempt.failure(),
                  "no answer within " + QString::number(c.expectedTick - 1) + " s");
        EXPECT_FALSE(timeout.isRunning());
        EXPECT_EQ(files.calls, QStringList{"closeSerialPort"});
    }
}

TEST_F(TimeOut, UnattendedRunWritesTheRunLogAndATimeOutResultLine) {
    services.flags.UnattendedMode = true;
    ASSERT_EQ(tickUntilFired(4), 4);
    // The result line gives the date as day, month and year digits and the time four ticks after
    // 14:05:00. It then gives the network ID, name and network info from FakeClockTable. The port
    // is closed only after both lines are written.
    EXPECT_EQ(files.calls,
              (QStringList{"run log: Clock # 1.1 -  > Timed Out",
                           "result: 11122026,14:05:04,0001.0001,Front door,Comm:1,Time out!",
                           "closeSerialPort"}));
}

TEST_F(TimeOut, NetworkClockEndsTheTcpWaitAsRefusedInsteadOfClosingAPort) {
    // Both "N" and "d" are treated as network connections: the wait is refused and no port is
    // closed.
    for (const char* letter : {"N", "d"}) {
        SCOPED_TRACE(letter);
        files.calls.clear();
        clocks.clock.ConnectionType = letter;
        start(13);
        ASSERT_EQ(tickUntilFired(4), 4);
        EXPECT_TRUE(attempt.replySettled());
        EXPECT_TRUE(attempt.replyRefused());
        EXPECT_TRUE(files.calls.isEmpty());
    }
}

TEST_F(TimeOut, ModemClockOnlyEndsTheAttempt) {
    clocks.clock.ConnectionType = "M";
    start(13);
    ASSERT_EQ(tickUntilFired(4), 4);
    EXPECT_FALSE(attempt.replySettled());
    EXPECT_TRUE(files.calls.isEmpty());
}

TEST_F(TimeOut, ClockOutsideTheTableIsReportedAndTheTimerKeepsRunning) {
    // Clock index 4 lies outside FakeClockTable, which answers only for index 0, so the attempt
    // never ends in ten ticks and a subscript error reaches the audit log.
    start(13, 4);
    EXPECT_EQ(tickUntilFired(10), 0);
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_TRUE(auditLog().contains("frmComms:tmrTimeOut_Timer()\r\nSubscript out of range"));
}

} // namespace
