#include "scheduler/alarms_fixture.h"

namespace kl::test {
namespace {

using namespace Qt::StringLiterals;

const QString Resend1 =
    "ADDITIONAL WARNING NOTIFICATION #1: Kestrelink has detected an ERROR and has not yet been "
    "acknowledged";
const QString Resend2 =
    "ADDITIONAL WARNING NOTIFICATION #2: Kestrelink has detected an ERROR and has not yet been "
    "acknowledged";
const QString ReArm = "RE-ARM of WARNING NOTIFICATIONS: Kestrelink is automatically re-arming "
                      "warning notifications";

TEST_F(Alarms, CappedModeMailsThreeTimesThenReArms) {
    failedSequence("1");
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
    EXPECT_TRUE(recorder.lines.contains("Kestrelink has detected an error at 08:01 05/03/2022 "
                                        "with the following events!"));
    EXPECT_TRUE(progressShown("Sending Email Alarm Notification No1"));
    EXPECT_EQ(acknowledge.takeLast(), QVariantList{true});
    EXPECT_TRUE(alarm.resendRunning());
    EXPECT_FALSE(app.run.RunErrorFlag);

    resendTicks(60);
    EXPECT_EQ(subjects().size(), 1);
    resendTicks(1);
    EXPECT_EQ(subjects(), QStringList({FirstSubject, Resend1}));
    EXPECT_TRUE(progressShown("Resending Email Notification No2"));
    resendTicks(61);
    EXPECT_EQ(subjects(), QStringList({FirstSubject, Resend1, Resend2}));
    EXPECT_TRUE(progressShown("Emailed Alarm Notifications have been disabled for 3600 seconds"));
    EXPECT_FALSE(alarm.resendRunning());
    EXPECT_TRUE(alarm.reArmRunning());
    EXPECT_EQ(disabled.last(), QVariantList{true});

    reArmTicks(3600);
    EXPECT_EQ(subjects().size(), 3);
    reArmTicks(1);
    EXPECT_EQ(subjects(), QStringList({FirstSubject, Resend1, Resend2, ReArm}));
    EXPECT_TRUE(progressShown("Sending Re-Arm of Notification Email"));
    EXPECT_FALSE(app.alarm.AlarmActive);
    EXPECT_FALSE(alarm.reArmRunning());
    EXPECT_EQ(disabled.last(), QVariantList{false});
}

// A resend that falls due while a run goes on is mailed at its time, with the alarm's text,
// from the tick one of the run's waits lets in: the tick does not wait for the mail, nor takes
// the run's STOP, and the mail arrives while the run still waits.
TEST_F(Alarms, AResendDueDuringARunIsMailedAtItsTimeBesideTheRun) {
    failedSequence("1");
    const state::RunGate::Hold run(app.runGate);
    app.flags.StopRequested = true;
    qsizetype mailedWhenTheTickReturned = -1;
    for (int second = 0; second <= 60; ++second) {
        clock.advance(1s);
        QTimer::singleShot(0, [&] {
            alarm.tmrEmailSend_Timer();
            mailedWhenTheTickReturned = subjects().size();
        });
        platform::pumpEvents();
    }
    EXPECT_EQ(mailedWhenTheTickReturned, 1);
    EXPECT_TRUE(app.flags.StopRequested);
    // The run's own wait.
    EXPECT_TRUE(platform::waitFor([this] { return mailed(2) && !mailer.sending(); }, GenerousWait));
    EXPECT_EQ(subjects(), QStringList({FirstSubject, Resend1}));
    EXPECT_TRUE(recorder.lines.contains("Clock=1.1(Front) Command=STA -STATUS"));
    EXPECT_TRUE(auditLog().contains("Alarm mail \"" + Resend1.toLatin1() + "\" sent to 127.0.0.1"));
    EXPECT_EQ(sending.last(), QVariantList{false});
}

// Under runs back to back the periods are still the clock's: the resends a minute apart, the
// re-arm an hour after the third mail, each sent from the run it fell due in.
TEST_F(Alarms, ResendsAndReArmKeepTheirPeriodsUnderRunsBackToBack) {
    const struct {
        std::chrono::seconds run;
        int toSecond;
        int toThird;
        int toReArm;
    } cases[] = {
        {24s, 3, 3, 151},
        {110s, 1, 1, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.count());
        recorder.lines.clear();
        alarm.subEmailNotifyReset();
        failedSequence("1");
        ASSERT_EQ(subjects(), QStringList{FirstSubject});
        EXPECT_EQ(runsUntil([this] { return mailed(2); }, c.run), c.toSecond);
        EXPECT_EQ(runsUntil([this] { return mailed(3); }, c.run), c.toThird);
        EXPECT_EQ(runsUntil([this] { return mailed(4); }, c.run), c.toReArm);
        EXPECT_EQ(subjects(), QStringList({FirstSubject, Resend1, Resend2, ReArm}));
    }
}

TEST_F(Alarms, AcknowledgeHidesTheButtonAndPictureYetTheReArmMailComes) {
    failedSequence("1");
    resendTicks(61 * 2);
    alarm.subEmailNotifyReset();
    EXPECT_EQ(acknowledge.last(), QVariantList{false});
    EXPECT_EQ(disabled.last(), QVariantList{false});
    EXPECT_FALSE(app.alarm.AlarmActive);
    reArmTicks(3601);
    EXPECT_EQ(subjects().last(), ReArm);
}

TEST_F(Alarms, NewErrorsAfterAcknowledgementStartANewAlarm) {
    failedSequence("1");
    alarm.subEmailNotifyReset();
    EXPECT_FALSE(alarm.resendRunning());
    failedSequence("1");
    EXPECT_EQ(subjects(), QStringList({FirstSubject, FirstSubject}));
    EXPECT_EQ(app.alarm.AlarmMailCount, 1);
}

TEST_F(Alarms, ErrorsWhileAnAlarmIsActiveOnlyRenewItsTexts) {
    failedSequence("1");
    app.run.RunErrorFlag = true;
    app.run.RunErrorList = "Clock=1.2(Back) Command=STA -STATUS\r\n";
    alarm.subSequenceEndAlarm();
    EXPECT_EQ(subjects().size(), 1);
    resendTicks(61);
    EXPECT_TRUE(recorder.lines.contains("Clock=1.2(Back) Command=STA -STATUS"));
}

TEST_F(Alarms, ImmediateModeMailsEachFailedSequenceOnce) {
    app.flags.UnattendedMode = true;
    failedSequence("0");
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
    EXPECT_FALSE(alarm.resendRunning());
    EXPECT_TRUE(acknowledge.isEmpty());
    EXPECT_EQ(runLog.lines, QStringList{"Sending Immediate Email Alarm Notification"});
}

TEST_F(Alarms, UnconnectedDatabaseJoinsTheErrorList) {
    app.ExtDbSettings.Enabled = true;
    app.settings.EmailNotificationMethod = "0";
    alarm.subSequenceEndAlarm();
    EXPECT_TRUE(recorder.lines.contains("ODBC Connection: FAILED TO DETECT"));
}

// A fault that stops a clock's payroll waits for a mail that will carry it: not said while the
// mails are off, nor while a capped alarm has sent its last mail, and said once after that.
TEST_F(Alarms, APayrollFaultIsListedOnlyWhenAMailWillCarryIt) {
    model::ClockRecord yard;
    yard.SiteNumber = "1";
    yard.ClockNumber = "4";
    yard.ClockName = "Yard";
    const QByteArray refused = "Clock=1.4(Yard) Command=Download Clockings -Failed to clear!";
    const QByteArray full = "Clock=1.4(Yard) Command=Download Clockings -Failed to save!";
    app.alarm.payrollFaults.note(yard, "Download Clockings", "Failed to clear!");
    app.settings.EmailNotificationMethod = "1";
    app.settings.EmailNotificationEnabled = false;
    alarm.subSequenceEndAlarm();
    EXPECT_FALSE(app.run.RunErrorList.contains(refused));

    app.settings.EmailNotificationEnabled = true;
    failedSequence("1");
    EXPECT_EQ(recorder.lines.count(refused), 1);
    resendTicks(61 * 2);
    ASSERT_TRUE(alarm.reArmRunning());
    app.alarm.payrollFaults.note(yard, "Download Clockings", "Failed to save!");
    app.run.RunErrorList.clear();
    alarm.subSequenceEndAlarm();
    EXPECT_FALSE(app.run.RunErrorList.contains(full));

    reArmTicks(3601);
    alarm.subSequenceEndAlarm();
    EXPECT_EQ(recorder.lines.count(full), 1);
    app.run.RunErrorList.clear();
    alarm.subSequenceEndAlarm();
    EXPECT_FALSE(app.run.RunErrorList.contains(full));
}

TEST_F(Alarms, ResendsCountButSendNothingWithMailOff) {
    failedSequence("1");
    app.settings.EmailNotificationEnabled = false;
    resendTicks(61 * 2);
    EXPECT_EQ(subjects().size(), 1);
    EXPECT_EQ(app.alarm.AlarmMailCount, 3);
    EXPECT_TRUE(alarm.reArmRunning());
}

TEST_F(Alarms, MailSwitchedOffStopsTheReArm) {
    failedSequence("1");
    resendTicks(61 * 2);
    emit app.settingsEvents.emailNotificationOff();
    EXPECT_FALSE(alarm.reArmRunning());
    EXPECT_EQ(disabled.last(), QVariantList{false});
}

// A STOP pressed while a run's end mails its alarm frees the window, yet drops no mail: one
// broken off before the server took it goes out beside.
TEST_F(Alarms, AStopWhileTheRunsEndMailIsSentDropsNoMail) {
    // STOP is pressed once the mail's connection is taken, at the next turn of events.
    QTimer stopOnceConnected;
    QObject::connect(&stopOnceConnected, &QTimer::timeout, [this] {
        if (recorder.connections > 0)
            app.flags.StopRequested = true;
    });
    stopOnceConnected.start(0);
    failedSequence("0");
    EXPECT_TRUE(app.flags.StopRequested);
    EXPECT_TRUE(QTest::qWaitFor([this] { return mailed(1) && !mailer.sending(); }, GenerousWaitMs));
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
    EXPECT_TRUE(recorder.lines.contains("Clock=1.1(Front) Command=STA -STATUS"));
    EXPECT_FALSE(progressShown("not sent")) << app.messageLog.text().toStdString();
    EXPECT_EQ(sending.last(), QVariantList{false});
}

// A refused sender mended before the first resend fell due, or long after the third: the
// alarm's first mail goes out at the next tick, its resends follow a period apart, and the
// window never shows the mails disabled for mails that never went.
TEST_F(Alarms, AnAlarmHeldByARefusedSenderIsMailedFromItsFirstMailOnceItIsMended) {
    for (const int secondsRefused : {30, 61 * 3}) {
        SCOPED_TRACE(secondsRefused);
        recorder.lines.clear();
        alarm.subEmailNotifyReset();
        disabled.clear();
        app.settings.EmailFrom = "Uhr Nord";
        failedSequence("1");
        resendTicks(secondsRefused);
        EXPECT_TRUE(subjects().isEmpty());

        app.settings.EmailFrom = "alarm@site";
        resendTicks(1);
        EXPECT_EQ(subjects(), QStringList{FirstSubject});
        EXPECT_TRUE(
            std::any_of(recorder.lines.begin(), recorder.lines.end(), [](const QByteArray& line) {
                return line.contains("(this is mail 1 of 3)");
            }));
        resendTicks(61);
        EXPECT_EQ(subjects(), QStringList({FirstSubject, Resend1}));
        EXPECT_FALSE(disabled.contains(QVariantList{true}));
        EXPECT_FALSE(alarm.reArmRunning());
    }
}

struct RefusedSender {
    const char* name;
    QString from;
    // What the notice says of it.
    QString why;
};

void PrintTo(const RefusedSender& c, std::ostream* os) {
    *os << c.name;
}

class RefusedSenders : public Alarms, public ::testing::WithParamInterface<RefusedSender> {};

// A stored sender no mail can go out from (one an earlier version took): the capped alarm's
// mail says why it was not sent, once in the audit log, and waits for the sender without using
// up the alarm: the resends that fall due meanwhile are not tried, and the alarm is never said
// disabled.
TEST_P(RefusedSenders, AreSaidOnceAndNoMailIsSaidToHaveGone) {
    app.settings.EmailFrom = GetParam().from;
    failedSequence("1");
    resendTicks(61 * 3);
    EXPECT_TRUE(alarm.resendRunning());
    EXPECT_FALSE(alarm.reArmRunning());
    EXPECT_EQ(recorder.connections, 0);
    const QString notSent = "\" not sent: " + GetParam().why;
    EXPECT_EQ(app.messageLog.text().count(notSent), 1) << app.messageLog.text().toStdString();
    EXPECT_EQ(QString::fromLatin1(auditLog()).count(notSent), 1);
    EXPECT_FALSE(progressShown("have been disabled for"));
    EXPECT_FALSE(disabled.contains(QVariantList{true}));
}

INSTANTIATE_TEST_SUITE_P(
    Stored, RefusedSenders,
    ::testing::Values(
        RefusedSender{"AddressBeyondAscii", u"kl@b\u00fc.test"_s,
                      u"the sender address \"kl@b\u00fc.test\" holds a letter beyond ASCII"_s},
        RefusedSender{"NamedAddressBeyondAscii", u"Uhr Nord <kl@b\u00fc.test>"_s,
                      u"the sender address \"kl@b\u00fc.test\" holds a letter beyond ASCII"_s},
        RefusedSender{"AddressTooLong", QString(288, u'k') + u"@site.test"_s,
                      u"the sender address is longer than the 254 characters"_s},
        RefusedSender{"NameWithoutAnAddress", u"Uhr Nord"_s,
                      u"the sender \"Uhr Nord\" is no address"_s}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kl::test
