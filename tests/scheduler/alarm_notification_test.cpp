#include <QSignalSpy>
#include <QTest>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_texts.h"
#include "scheduler/mail_fixture.h"
#include "support/generous_wait.h"

namespace kl::test {
namespace {

using scheduler::AlarmNotification;

class RecordedRunLog final : public legacy::link::RunFileLines {
public:
    void subWriteRunLogLine(const QString& text) override { lines << text; }
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString&) override {}
    QStringList lines;
};

// The alarm timers in repeat mode with notification on, the resend, re-arm and watchdog codes
// "0" (60 s, 3,600 s, 10 minutes), mailing to the recorder.
class Alarms : public MailFixture {
protected:
    Alarms() {
        app.settings.RepeatEnabled = true;
        app.settings.EmailNotificationEnabled = true;
        app.settings.EmailReNotifySeconds = 60;
        app.settings.EmailReArmSeconds = 3600;
        app.settings.EmailWatchDogMinutes = 10;
    }

    void failedSequence(const QString& method) {
        app.settings.EmailNotificationMethod = method;
        app.run.RunErrorFlag = true;
        app.run.RunErrorList = "Clock=1.1(Front) Command=STA -STATUS\r\n";
        alarm.subSequenceEndAlarm();
    }
    // Ticks a second apart on the clock, as the timer gives them while nothing holds it up.
    void resendTicks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1s);
            alarm.tmrEmailSend_Timer();
        }
    }
    void reArmTicks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(1s);
            alarm.tmrEmailReArm_Timer();
        }
    }
    // Repeat runs back to back, each `length` long on the clock, until `done` or `limit` runs:
    // every timer ticks inside a run, once, at its end, and a mail it sends goes out beside the
    // run. The runs it took; 0 when `done` never came.
    int runsUntil(const std::function<bool()>& done, std::chrono::seconds length, int limit = 400) {
        for (int runs = 1; runs <= limit; ++runs) {
            {
                const state::RunGate::Hold run(app.runGate);
                if (duringRun)
                    duringRun();
                clock.advance(length);
                // The ticks come from one of the run's waits.
                QTimer::singleShot(0, [this] { tickRunningTimers(); });
                platform::pumpEvents();
            }
            EXPECT_TRUE(QTest::qWaitFor([this] { return !mailer.sending(); }, GenerousWaitMs));
            if (done())
                return runs;
        }
        return 0;
    }
    void tickRunningTimers() {
        if (alarm.resendRunning())
            alarm.tmrEmailSend_Timer();
        if (alarm.reArmRunning())
            alarm.tmrEmailReArm_Timer();
        if (alarm.watchdogRunning())
            alarm.tmrWatchDogTimer_Timer();
    }
    bool mailed(qsizetype count) const { return subjects().size() >= count; }
    bool progressShown(const QString& text) const { return app.messageLog.text().contains(text); }

    std::function<void()> duringRun;
    RecordedRunLog runLog;
    AlarmNotification alarm{app, mailer, runLog};
    QSignalSpy acknowledge{&alarm, &AlarmNotification::acknowledgeShown};
    QSignalSpy disabled{&alarm, &AlarmNotification::mailsDisabledShown};
    QSignalSpy sending{&alarm, &AlarmNotification::mailSendingShown};
};

const QString FirstSubject = scheduler::ErrorAlarmSubject;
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

// Watchdog Mode with clocks 0 to 4; clocks 1 and 2 answer every minute, 4 is disabled, and the
// database link is enabled but down.
class Watchdog : public Alarms {
protected:
    Watchdog() {
        app.settings.EmailNotificationMethod = "2";
        app.ExtDbSettings.Enabled = true;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            model::ClockRecord clock;
            clock.Enabled = QString(name) != "E";
            clock.SiteNumber = "1";
            clock.ClockNumber = QString::number(app.ClockTable.size() + 1);
            clock.ClockName = name;
            app.ClockTable.push_back(clock);
        }
        alarm.subArmWatchDog();
        duringRun = [this] {
            answerMinute();
        };
    }
    void answerMinute() {
        answer(1);
        answer(2);
    }
    void answer(size_t clockIndex) {
        app.ClockTable[clockIndex].LastAnswerUtc = platform::Clock::nowUtc();
    }
    void minutes(int count) {
        for (int i = 0; i < count; ++i) {
            answerMinute();
            clock.advance(std::chrono::minutes(1));
            alarm.tmrWatchDogTimer_Timer();
        }
    }
};

const QByteArray SilentSinceTheStart =
    " for 11 minutes: no answer since the watchdog started at 08:01 05/03/2022";

TEST_F(Watchdog, ReportsTheDatabaseAndSilentClocksLastFirstAtMinuteEleven) {
    EXPECT_TRUE(alarm.watchdogRunning());
    minutes(10);
    EXPECT_TRUE(subjects().isEmpty());
    minutes(1);
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
    const qsizetype at =
        recorder.lines.indexOf("Kestrelink is reporting at 08:12 05/03/2022 the following events!");
    ASSERT_GE(at, 0);
    EXPECT_EQ(recorder.lines.mid(at + 1, 4),
              QList<QByteArray>({"ODBC Connection down for 11 minutes: not connected since the "
                                 "watchdog started at 08:01 05/03/2022",
                                 "Clock=1.4(D) silent" + SilentSinceTheStart,
                                 "Clock=1.1(A) silent" + SilentSinceTheStart, ""}));
    EXPECT_TRUE(progressShown("Sending alarm notification email"));
    // Each is named once a period and a minute.
    minutes(10);
    EXPECT_EQ(subjects().size(), 1);
    minutes(1);
    EXPECT_EQ(subjects().size(), 2);
    EXPECT_TRUE(recorder.lines.contains(
        "Clock=1.1(A) silent for 22 minutes: no answer since the watchdog started at 08:01 "
        "05/03/2022"));
}

// A tick held up far past the period counts for each clock only the time since its own last
// answer: the clock that answered a minute and a half before is not named, the one silent
// since its answer a minute into the watch is, with how long each has been silent.
TEST_F(Watchdog, ATickHeldPastThePeriodNamesOnlyTheClocksSilentForIt) {
    clock.advance(1min);
    answer(1);
    clock.advance(10min + 30s);
    answer(2);
    clock.advance(90s);
    alarm.tmrWatchDogTimer_Timer();
    const qsizetype at =
        recorder.lines.indexOf("Kestrelink is reporting at 08:14 05/03/2022 the following events!");
    ASSERT_GE(at, 0);
    EXPECT_EQ(recorder.lines.mid(at + 1, 5),
              QList<QByteArray>({"ODBC Connection down for 13 minutes: not connected since the "
                                 "watchdog started at 08:01 05/03/2022",
                                 "Clock=1.4(D) silent for 13 minutes: no answer since the watchdog "
                                 "started at 08:01 05/03/2022",
                                 "Clock=1.2(B) silent for 12 minutes: last answer at 08:02 "
                                 "05/03/2022",
                                 "Clock=1.1(A) silent for 13 minutes: no answer since the watchdog "
                                 "started at 08:01 05/03/2022",
                                 ""}));
    EXPECT_FALSE(recorder.lines.join('\n').contains("(C)"));
    // Each is named once for the stretch it was silent.
    clock.advance(30s);
    alarm.tmrWatchDogTimer_Timer();
    EXPECT_EQ(subjects().size(), 1);
}

// Runs that hold every tick until their end still see the silent clocks mailed within the
// period and a minute, at the end of the run it ran out in.
TEST_F(Watchdog, MailsWithinItsPeriodUnderRunsBackToBack) {
    const struct {
        std::chrono::seconds run;
        int runs;
    } cases[] = {{150s, 5}, {24s, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.count());
        recorder.lines.clear();
        alarm.subArmWatchDog();
        EXPECT_EQ(runsUntil([this] { return mailed(1); }, c.run), c.runs);
        EXPECT_EQ(subjects(), QStringList{FirstSubject});
        EXPECT_TRUE(
            std::any_of(recorder.lines.begin(), recorder.lines.end(), [](const QByteArray& line) {
                return line.startsWith("Clock=1.1(A) silent for 1");
            }));
    }
}

// Time on hold is not counted: after it a silent clock is given its whole period again.
TEST_F(Watchdog, HoldCountsNothing) {
    app.flags.RepeatOnHold = true;
    minutes(30);
    EXPECT_TRUE(subjects().isEmpty());
    app.flags.RepeatOnHold = false;
    minutes(10);
    EXPECT_TRUE(subjects().isEmpty());
    minutes(1);
    EXPECT_EQ(subjects(), QStringList{FirstSubject});
}

TEST_F(Watchdog, OtherMethodsStopIt) {
    app.settings.EmailNotificationMethod = "1";
    alarm.subArmWatchDog();
    EXPECT_FALSE(alarm.watchdogRunning());
}

// A tick that comes while an alarm mail is being sent has its mail go out right after that
// one, in order, one connection at a time.
TEST_F(Watchdog, TickDuringASendMailsAfterItInOrderOneConnectionAtATime) {
    minutes(10);
    app.alarm.AlarmSubject = "First";
    app.alarm.AlarmBody = "x";
    QTimer::singleShot(0, [this] { minutes(1); });
    alarm.subSendEmailNotification();
    EXPECT_EQ(subjects(), QStringList({"First", FirstSubject}));
    EXPECT_EQ(recorder.connections, 2);
    EXPECT_EQ(recorder.mostAtOnce, 1);
    EXPECT_EQ(sending.last(), QVariantList{false});
}

} // namespace
} // namespace kl::test
