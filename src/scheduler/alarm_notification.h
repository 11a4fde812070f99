#pragma once

#include <functional>

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include "scheduler/clock_watchdog.h"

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
    // program's clock, so a tick that comes late counts every second that passed. The ticks
    // come during a run too, from its waits, and a mail that falls due then goes out at its
    // time beside the run (AlarmMailer::sendBeside), with what the alarm holds at that moment.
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
    // Sends `subject` and `body` as the alarm's mail goes (the test mail), the alarm's own texts
    // left as they are for its next mail.
    bool sendMail(const QString& subject, const QString& body);
    // Why the mail last sent through subSendEmailNotification or sendMail was not delivered;
    // empty when it was.
    const QString& lastMailFailure() const;
    // Ends an active capped alarm: no more resends, the disabled picture and the button
    // hidden. A running re-arm period still ends with its mail.
    void subEmailNotifyReset();
    // Starts the watchdog in Watchdog Mode, every clock's silence counted from now or its next
    // answer; stops it otherwise.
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
    // `settled` learns whether the mail was delivered, once that is known.
    void sendTickMail(const QString& body, const std::function<void(bool delivered)>& settled = {});
    void sendCappedMail();
    void cappedMailSettled(quint64 alarm, bool delivered, bool last);
    // The stored sender is one no mail can go out from.
    bool settingsHoldMails() const;
    void restartResendCount();
    QString cappedAlarmBody() const;
    void listPayrollFaults();
    void startCappedAlarm();
    void disableMails();
    void restartReArmCount();
    bool methodCollectsErrors() const;
    void progress(const QString& text);

    state::AppContext& m_app;
    AlarmMailer& m_mailer;
    legacy::link::RunFileLines& m_runLog;
    QTimer m_tmrEmailSend;
    QTimer m_tmrEmailReArm;
    QTimer m_tmrWatchDogTimer;
    // How far each period has been counted on the clock (UTC): a tick counts the whole
    // seconds since, and keeps the rest for the next.
    QDateTime m_resendCountedTo;
    QDateTime m_reArmCountedTo;
    ClockWatchdog m_watchdog;
    // Which capped alarm is under way (a mail settling beside after a newer one started counts
    // for nothing), and how many of its mails were delivered.
    quint64 m_cappedAlarm = 0;
    qint32 m_cappedMailsDelivered = 0;
    // The capped alarm's mail AlarmMailCount was held back by the settings: it has not used up
    // a mail of the alarm, and waits for them to let it go.
    bool m_cappedMailHeld = false;
};

} // namespace kl::scheduler
