#include "legacy/link/link_services.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequences.h"
#include "support/dashboard_fixture.h"
#include "support/pinned_clock.h"
#include "support/smtp_sink.h"

namespace kl::test {
namespace {

// The dashboard with the alarm mail in place, mailing to aiosmtpd.
class AlarmDelivery : public DashboardFixture {
protected:
    void SetUp() override {
        QString failure;
        ASSERT_TRUE(sink.start(failure)) << failure.toStdString();
        site.repeatEnabled = true;
        site.emailNotificationEnabled = true;
        site.moreData << "EmailServerName=127.0.0.1"
                      << "EmailServerPort=" + QString::number(sink.port()) << "EmailFrom=alarm@site"
                      << "EmailTo0= ops@x "
                      << "EmailToEnabled0=True";
        writeSite();
    }

    SmtpSink sink;
    PinnedClock clock{QDateTime(QDate(2022, 3, 5), QTime(8, 1))};
    NoRunLog runLog;
    scheduler::AlarmMailer mailer{app};
    scheduler::AlarmNotification alarm{app, mailer, runLog};
    NoSequences sequences;
    scheduler::RepeatSchedule schedule{app, sequences, neighbours, alarm};
    scheduler::AlarmSchedulerPort scheduler{app, alarm, schedule};
};

TEST_F(AlarmDelivery, TheServerReceivesTheMailWhole) {
    ASSERT_TRUE(load(&scheduler));
    EXPECT_TRUE(scheduler.subSendEmailNotification("Alarm", ".x\r\nClock=1.1(Front)\r\n"));
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails()[0], "MAIL FROM:alarm@site\n"
                               "RCPT TO:ops@x\n"
                               "\n"
                               "FROM: alarm@site\r\n"
                               "TO: ops@x\r\n"
                               "SUBJECT: Alarm\r\n"
                               "MIME-Version: 1.0\r\n"
                               "X-Priority: 3\r\n"
                               "X-MSMail-Priority: Normal\r\n"
                               "\r\n"
                               "[Alarm sent to mail server at 08:01 05/03/2022]\r\n"
                               ".x\r\n"
                               "Clock=1.1(Front)\r\n"
                               "\r\n"
                               "\r\n");
}

TEST_F(AlarmDelivery, ExitInRepeatModeMailsTheClosure) {
    ASSERT_TRUE(load(&scheduler));
    dashboard->unload();
    ASSERT_EQ(sink.mails().size(), 1);
    const QByteArray mail = sink.mails()[0];
    EXPECT_TRUE(mail.contains("\r\nSUBJECT: WARNING NOTIFICATION: Kestrelink has been closed\r\n"));
    EXPECT_TRUE(mail.contains("]\r\nKestrelink has been closed at 08:01 05/03/2022\r\n"));
    EXPECT_TRUE(auditLog().contains("Alarm mail \"WARNING NOTIFICATION: Kestrelink has been "
                                    "closed\" sent to 127.0.0.1"));
}

TEST_F(AlarmDelivery, TheExitAskedForOnTheDashboardMailsTheClosure) {
    ASSERT_TRUE(load(&scheduler));
    dashboard->startDashboardMode();
    dashboard->butStdApp_Click(comms::Dashboard::ExitRequestIndex);
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_TRUE(sink.mails()[0].contains("SUBJECT: WARNING NOTIFICATION: Kestrelink has been "
                                         "closed\r\n"));
}

// A calling program may start a run every few minutes: its end is no closure of the
// unattended program, so it mails nothing.
TEST_F(AlarmDelivery, ACommandLineRunMailsNoClosure) {
    ASSERT_TRUE(load(&scheduler));
    dashboard->runCommandLine("STATUS");
    EXPECT_TRUE(sink.mails().isEmpty());
    EXPECT_FALSE(auditLog().contains("has been closed"));
}

TEST_F(AlarmDelivery, TheDashboardsLoadEndsAnAlarmLeftActive) {
    app.alarm.AlarmActive = true;
    app.alarm.AlarmMailCount = 2;
    ASSERT_TRUE(load(&scheduler));
    EXPECT_FALSE(app.alarm.AlarmActive);
    EXPECT_EQ(app.alarm.AlarmMailCount, 0);
}

} // namespace
} // namespace kl::test
