#pragma once

#include <set>

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace kl::state {
struct AppContext;
}
namespace kl::legacy::link {
class RunFileLines;
}

namespace kl::scheduler {

class AlarmMailer;

// The alarm mail of the repeat schedule: the send step, the Capped Mode alarm with its resend
// and re-arm timers, the acknowledgement, the clock watchdog, and the alarm a repeat sequence
// raises at its end. The state lives in the application context (model::AlarmState, the run's error
// list); the main window follows it through the signals.
class AlarmNotification final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlarmNotification)

public:
    // How often the timers look at the clock. The periods themselves are measured on the
    // program's clock, so a tick that comes late (behind a run) counts every second that
    // passed.
    static constexpr int ResendInterval = 1000;
    static constexpr int ReArmInterval = 1000;
    static constexpr int WatchdogInterval = 1000;
    // Mails per capped alarm: the first and two resends.
    static constexpr qint32 CappedMailLimit = 3;

    // `runLog` takes the progress lines of an unattended run.
    AlarmNotification(state::AppContext& app, AlarmMailer& mailer,
                      legacy::link::RunFileLines& runLog);

    // Sends the alarm held in AlarmSubject and AlarmBody as one mail, showing the sending
    // picture meanwhile; the alarm's state does not depend on the outcome. True when the mail
    // was delivered. The mail holds the run gate while it waits for the server, so no run
    // starts inside it; STOP or the exit asked for meanwhile ends its waits.
    bool subSendEmailNotification();
    // Why the mail last sent through subSendEmailNotification was not delivered; empty when it
    // was.
    const QString& lastMailFailure() const;
    // Ends an active capped alarm: no more resends, the disabled picture and the button
    // hidden. A running re-arm period still ends with its mail.
    void subEmailNotifyReset();
    // Starts the watchdog with every countdown full in Watchdog Mode; stops it otherwise.
    void subArmWatchDog();
    // The end of a repeat sequence: an enabled but unconnected database link and every fault
    // that stops a clock's payroll not mailed yet join the error list, and an error list
    // becomes an alarm (Immediate Mode: one mail; Capped Mode: a new
    // alarm unless one is active, which then only takes the newer texts).
    void subSequenceEndAlarm();

    void tmrEmailSend_Timer();
    void tmrEmailReArm_Timer();
    void tmrWatchDogTimer_Timer();

    bool resendRunning() const { return m_tmrEmailSend.isActive(); }
    bool reArmRunning() const { return m_tmrEmailReArm.isActive(); }
    bool watchdogRunning() const { return m_tmrWatchDogTimer.isActive(); }

signals:
    // picMailSend: a mail is being sent.
    void mailSendingShown(bool shown);
    // picMailDisabled: capped mails are disabled until the re-arm.
    void mailsDisabledShown(bool shown);
    // cmdARAEmail: a capped alarm waits for acknowledgement.
    void acknowledgeShown(bool shown);

private:
    enum class Tick { Resend, ReArm, Watchdog };

    // True when work holds the run gate below this tick: the tick is kept and runs once the
    // gate is free, so its mail never waits inside a run (nor a run inside its mail).
    bool deferredBehindWork(Tick tick);
    void runDeferredTicks();
    bool sendAlarm(const QString& body);
    void sendTickMail(const QString& body);
    QString cappedAlarmBody() const;
    void listPayrollFaults();
    void startCappedAlarm();
    void disableMails();
    void restartReArmCount();
    QString watchdogEvents(qint64 minutesPassed);
    void countWatchdogMinute(QStringList& events);
    bool methodCollectsErrors() const;
    void progress(const QString& text);

    state::AppContext& m_app;
    AlarmMailer& m_mailer;
    legacy::link::RunFileLines& m_runLog;
    QTimer m_tmrEmailSend;
    QTimer m_tmrEmailReArm;
    QTimer m_tmrWatchDogTimer;
    std::set<Tick> m_deferred;
    // How far each period has been counted on the clock (UTC): a tick counts the whole
    // seconds, or minutes, since, and keeps the rest for the next.
    QDateTime m_resendCountedTo;
    QDateTime m_reArmCountedTo;
    QDateTime m_watchdogCountedTo;
};

} // namespace kl::scheduler
