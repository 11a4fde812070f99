#include <gtest/gtest.h>

#include "comms/link_program_views.h"
#include "legacy/link/reply_timeout.h"
#include "link_test_support.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"

using kl::legacy::link::ReplyTimeout;
using namespace std::chrono_literals;

namespace {

class TimeOut : public ::testing::Test {
protected:
    TimeOut() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        link.ClockLabel = "1.1";
        link.CurrentCommand = 13;
    }

    // Ticks as the 1 s timer would, moving the program clock with it; returns the tick on
    // which the time-out fired, or 0.
    int tickUntilFired(int maxTicks) {
        for (int tick = 1; tick <= maxTicks; ++tick) {
            clock.advance(1s);
            timeout.tmrTimeOut_Timer();
            if (link.SendFinished)
                return tick;
        }
        return 0;
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 0))};
    kl::state::AppContext app;
    kl::test::FakeClockTable clocks;
    kl::test::RecordingServices services;
    kl::legacy::link::LinkSession link;
    kl::test::TestFamilyServices family{app};
    kl::comms::LinkProgressLines progress{app};
    ReplyTimeout timeout{family.services(), link, progress, clocks, services};
    kl::legacy::link::ExchangeSession session;
};

TEST_F(TimeOut, RunsOnAOneSecondTimerFromStartUntilItFires) {
    EXPECT_FALSE(timeout.isRunning());
    link.TimeoutTicks = 5;
    timeout.start(session);
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_EQ(link.TimeoutTicks, 0);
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
        link = {};
        session = {};
        link.ClockLabel = "1.1";
        link.CurrentCommand = c.command;
        clocks.clock.TimeoutSeconds = c.timeoutSeconds;
        services.calls.clear();
        app.messageLog.clear();
        const QDateTime started = kl::platform::Clock::now();
        timeout.start(session);

        EXPECT_EQ(tickUntilFired(30), c.expectedTick);
        EXPECT_EQ(app.messageLog.text(), started.addSecs(c.expectedTick).toString("HH:mm:ss") +
                                             " Clock # 1.1 -  > Timed Out\r\n");
        EXPECT_TRUE(session.ExchangeDone);
        EXPECT_EQ(link.TimeoutTicks, 0);
        EXPECT_FALSE(timeout.isRunning());
        EXPECT_EQ(services.calls, QStringList{"closeSerialPort"});
    }
}

TEST_F(TimeOut, UnattendedRunWritesTheRunLogAndATimeOutResultLine) {
    app.flags.UnattendedMode = true;
    timeout.start(session);
    ASSERT_EQ(tickUntilFired(4), 4);
    EXPECT_EQ(services.calls,
              (QStringList{"run log: Clock # 1.1 -  > Timed Out",
                           "result: 11122026,14:05:04,0001.0001,Front door,Comm:1,Time out!",
                           "closeSerialPort"}));
}

TEST_F(TimeOut, NetworkClockEndsTheTcpWaitAsRejectedInsteadOfClosingAPort) {
    for (const char* letter : {"N", "d"}) {
        SCOPED_TRACE(letter);
        link = {};
        services.calls.clear();
        clocks.clock.ConnectionType = letter;
        timeout.start(session);
        ASSERT_EQ(tickUntilFired(4), 4);
        EXPECT_TRUE(link.TcpReplyDone);
        EXPECT_TRUE(link.TcpReplyRejected);
        EXPECT_TRUE(services.calls.isEmpty());
    }
}

TEST_F(TimeOut, ModemClockOnlyReleasesTheExchange) {
    clocks.clock.ConnectionType = "M";
    timeout.start(session);
    ASSERT_EQ(tickUntilFired(4), 4);
    EXPECT_FALSE(link.TcpReplyDone);
    EXPECT_TRUE(services.calls.isEmpty());
}

TEST_F(TimeOut, ClockOutsideTheTableIsReportedAndTheTimerKeepsRunning) {
    link.ConnectionClockIndex = 4;
    timeout.start(session);
    EXPECT_EQ(tickUntilFired(10), 0);
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_TRUE(auditLog().contains("frmComms:tmrTimeOut_Timer()\r\nSubscript out of range"));
}

} // namespace
