#pragma once

#include <functional>

#include <QSignalSpy>
#include <QTest>

#include "legacy/link/link_services.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_texts.h"
#include "scheduler/mail_fixture.h"
#include "support/generous_wait.h"

namespace kl::test {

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

inline const QString FirstSubject = scheduler::ErrorAlarmSubject;

} // namespace kl::test
