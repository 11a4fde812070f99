#include "scheduler/alarm_notification.h"

#include <algorithm>
#include <limits>

#include "base/scheduled_work.h"
#include "legacy/link/link_services.h"
#include "platform/clock.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_texts.h"
#include "state/app_context.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

const QString ImmediateMethod = u"0"_s;
const QString CappedMethod = u"1"_s;
const QString WatchdogMethod = u"2"_s;

// The whole units of `unitSeconds` the clock has moved on since `countedTo`, which moves on by
// as many: the rest counts at a later tick. A clock set back starts the count again from now.
qint64 takeWholeUnits(QDateTime& countedTo, qint64 unitSeconds) {
    const QDateTime now = platform::Clock::nowUtc();
    const qint64 seconds = countedTo.isValid() ? countedTo.secsTo(now) : -1;
    if (seconds < 0) {
        countedTo = now;
        return 0;
    }
    const qint64 units = seconds / unitSeconds;
    countedTo = countedTo.addSecs(units * unitSeconds);
    return units;
}

// `ticks` with the seconds passed since the last tick added, short of overflowing.
qint32 countedOn(qint32 ticks, QDateTime& countedTo) {
    const qint64 sum = qint64(ticks) + takeWholeUnits(countedTo, 1);
    return qint32(std::min<qint64>(sum, std::numeric_limits<qint32>::max()));
}

} // namespace

AlarmNotification::AlarmNotification(state::AppContext& app, AlarmMailer& mailer,
                                     legacy::link::RunFileLines& runLog)
    : m_app(app), m_mailer(mailer), m_runLog(runLog) {
    m_tmrEmailSend.setInterval(ResendInterval);
    m_tmrEmailReArm.setInterval(ReArmInterval);
    m_tmrWatchDogTimer.setInterval(WatchdogInterval);
    connect(&m_tmrEmailSend, &QTimer::timeout, this, &AlarmNotification::tmrEmailSend_Timer);
    connect(&m_tmrEmailReArm, &QTimer::timeout, this, &AlarmNotification::tmrEmailReArm_Timer);
    connect(&m_tmrWatchDogTimer, &QTimer::timeout, this,
            &AlarmNotification::tmrWatchDogTimer_Timer);
    // Mails switched off: no re-arm mail is waited for any more.
    connect(&app.settingsEvents, &base::SettingsEvents::emailNotificationOff, this, [this] {
        m_tmrEmailReArm.stop();
        emit mailsDisabledShown(false);
    });
    m_mailer.setBesideSettled([this] { emit mailSendingShown(m_mailer.sending()); });
}

bool AlarmNotification::subSendEmailNotification() {
    return sendMail(m_app.alarm.AlarmSubject, m_app.alarm.AlarmBody);
}

bool AlarmNotification::sendMail(const QString& subject, const QString& body) {
    const state::RunGate::Hold hold(m_app.runGate);
    // STOP or an exit asked for while the mail waits ends it; one asked for before it began
    // (the run whose end it reports was stopped, the exit that mails the closure) does not.
    const model::RunFlags& flags = m_app.flags;
    const bool stoppedBefore = flags.StopRequested;
    const bool exitingBefore = flags.ExitUnderWay;
    const auto stoppedNow = [&flags, stoppedBefore] {
        return !stoppedBefore && flags.StopRequested;
    };
    const auto exitingNow = [&flags, exitingBefore] {
        return !exitingBefore && flags.ExitUnderWay;
    };
    // A STOP frees the window at once, yet drops no alarm: a mail it breaks off before the
    // server took it goes on beside. The exit's mail has its own wait.
    const auto besideWhenAbandoned = [stoppedNow, exitingNow] {
        return stoppedNow() && !exitingNow();
    };
    emit mailSendingShown(true);
    const bool delivered = m_mailer.send(
        subject, body, [stoppedNow, exitingNow] { return stoppedNow() || exitingNow(); },
        besideWhenAbandoned);
    emit mailSendingShown(m_mailer.sending());
    return delivered;
}

// A mail of a timer's own goes at its time. Inside other work (a tick one of a run's waits let
// in) it goes beside the work, which neither waits for it nor has its STOP taken. Otherwise it
// is work that starts, and that nobody waits for: like every start it clears STOP, so a STOP
// left from an earlier run does not keep one pressed during this mail from ending it.
void AlarmNotification::sendTickMail(const QString& body,
                                     const std::function<void(bool delivered)>& settled) {
    if (m_app.runGate.refusesStart()) {
        emit mailSendingShown(true);
        m_mailer.sendBeside(m_app.alarm.AlarmSubject, body, [this, settled](bool delivered) {
            emit mailSendingShown(m_mailer.sending());
            if (settled)
                settled(delivered);
        });
        return;
    }
    const base::ScheduledWork unattended(m_app.flags);
    m_app.flags.StopRequested = false;
    const bool delivered = sendMail(m_app.alarm.AlarmSubject, body);
    if (settled)
        settled(delivered);
}

// The alarm's body, with what a reader must know of a capped alarm: a silence after its last
// mail is no all-clear.
QString AlarmNotification::cappedAlarmBody() const {
    return m_app.alarm.AlarmBody + cappedAlarmNote(m_app.alarm.AlarmMailCount, CappedMailLimit,
                                                   m_app.settings.EmailReArmSeconds);
}

const QString& AlarmNotification::lastMailFailure() const {
    return m_mailer.lastFailure();
}

void AlarmNotification::subEmailNotifyReset() {
    m_app.alarm.AlarmActive = false;
    m_cappedMailHeld = false;
    m_tmrEmailSend.stop();
    emit mailsDisabledShown(false);
    restartReArmCount();
    emit acknowledgeShown(false);
}

void AlarmNotification::restartReArmCount() {
    m_app.alarm.AlarmReArmTicks = 0;
    m_reArmCountedTo = platform::Clock::nowUtc();
}

void AlarmNotification::subArmWatchDog() {
    if (m_app.settings.EmailNotificationMethod != WatchdogMethod) {
        m_tmrWatchDogTimer.stop();
        return;
    }
    m_watchdog.start(platform::Clock::nowUtc());
    m_tmrWatchDogTimer.start();
}

void AlarmNotification::subSequenceEndAlarm() {
    model::CommsRunState& run = m_app.run;
    const bool mailOn = m_app.settings.EmailNotificationEnabled;
    if (m_app.ExtDbSettings.Enabled && !m_app.ExtDbSettings.Connected && mailOn &&
        methodCollectsErrors()) {
        run.RunErrorFlag = true;
        run.RunErrorList += DatabaseFailedLine + u"\r\n"_s;
    }
    listPayrollFaults();
    if (!run.RunErrorFlag || !methodCollectsErrors() || !mailOn)
        return;
    m_app.alarm.AlarmSubject = ErrorAlarmSubject;
    m_app.alarm.AlarmBody = u"Kestrelink has detected an error at "_s +
                            alarmTime(platform::Clock::now()) +
                            u" with the following events!\r\n"_s + run.RunErrorList;
    if (m_app.settings.EmailNotificationMethod == ImmediateMethod) {
        progress(u"Sending Immediate Email Alarm Notification"_s);
        subSendEmailNotification();
    } else if (!m_app.alarm.AlarmActive) {
        startCappedAlarm();
    }
    run.RunErrorFlag = false;
}

// A fault that stops a clock's payroll joins the list once, when a mail will carry it: not
// while the mails are off or not collected, nor while a capped alarm has sent its last mail
// before the re-arm, which would swallow it.
void AlarmNotification::listPayrollFaults() {
    const bool cappedMailsSpent = m_app.settings.EmailNotificationMethod == CappedMethod &&
                                  m_app.alarm.AlarmActive && !m_tmrEmailSend.isActive();
    if (!m_app.settings.EmailNotificationEnabled || !methodCollectsErrors() || cappedMailsSpent)
        return;
    for (const QString& line : m_app.alarm.payrollFaults.takeUnlisted()) {
        m_app.run.RunErrorList += line + u"\r\n"_s;
        m_app.run.RunErrorFlag = true;
    }
}

void AlarmNotification::startCappedAlarm() {
    m_app.alarm.AlarmMailCount = 1;
    ++m_cappedAlarm;
    m_cappedMailsDelivered = 0;
    progress(u"Sending Email Alarm Notification No"_s +
             QString::number(m_app.alarm.AlarmMailCount));
    m_cappedMailHeld = settingsHoldMails();
    if (sendMail(m_app.alarm.AlarmSubject, cappedAlarmBody()))
        ++m_cappedMailsDelivered;
    restartResendCount();
    m_tmrEmailSend.start();
    m_app.alarm.AlarmActive = true;
    emit acknowledgeShown(true);
}

void AlarmNotification::tmrEmailSend_Timer() {
    model::AlarmState& alarm = m_app.alarm;
    if (m_cappedMailHeld) {
        if (settingsHoldMails())
            return;
        // The sender was mended: the mail held goes out now, and the resends follow it.
        restartResendCount();
        progress((alarm.AlarmMailCount == 1 ? u"Sending Email Alarm Notification No"_s
                                            : u"Resending Email Notification No"_s) +
                 QString::number(alarm.AlarmMailCount));
        sendCappedMail();
        return;
    }
    alarm.AlarmResendTicks = countedOn(alarm.AlarmResendTicks, m_resendCountedTo);
    if (alarm.AlarmResendTicks <= m_app.settings.EmailReNotifySeconds)
        return;
    alarm.AlarmResendTicks = 0;
    if (alarm.AlarmMailCount >= CappedMailLimit) {
        disableMails();
        return;
    }
    emit mailsDisabledShown(false);
    ++alarm.AlarmMailCount;
    progress(u"Resending Email Notification No"_s + QString::number(alarm.AlarmMailCount));
    sendCappedMail();
}

// Mail AlarmMailCount of the capped alarm, from a tick. One the settings hold back is tried
// all the same, so that it is said why it did not go, and counts for nothing: it goes out at
// the first tick after the sender is mended. Only mails that were free to go use up the alarm.
void AlarmNotification::sendCappedMail() {
    model::AlarmState& alarm = m_app.alarm;
    alarm.AlarmSubject =
        alarm.AlarmMailCount > 1 ? resendSubject(alarm.AlarmMailCount - 1) : ErrorAlarmSubject;
    m_cappedMailHeld = settingsHoldMails();
    const bool last = alarm.AlarmMailCount >= CappedMailLimit && !m_cappedMailHeld;
    if (m_app.settings.EmailNotificationEnabled)
        sendTickMail(cappedAlarmBody(), [this, last, of = m_cappedAlarm](bool delivered) {
            cappedMailSettled(of, delivered, last);
        });
    else if (last)
        cappedMailSettled(m_cappedAlarm, false, last);
    if (last)
        disableMails();
}

bool AlarmNotification::settingsHoldMails() const {
    return !alarmMailFault(m_app.settings).isEmpty();
}

void AlarmNotification::restartResendCount() {
    m_app.alarm.AlarmResendTicks = 0;
    m_resendCountedTo = platform::Clock::nowUtc();
}

// The mails are said disabled only where some went out: an alarm none of whose mails went out
// was never mailed, and each of its mails has said why.
void AlarmNotification::cappedMailSettled(quint64 alarm, bool delivered, bool last) {
    if (alarm != m_cappedAlarm)
        return;
    if (delivered)
        ++m_cappedMailsDelivered;
    if (last && m_cappedMailsDelivered > 0)
        progress(u"Emailed Alarm Notifications have been disabled for "_s +
                 QString::number(m_app.settings.EmailReArmSeconds) + u" seconds"_s);
}

void AlarmNotification::disableMails() {
    m_tmrEmailSend.stop();
    restartReArmCount();
    m_tmrEmailReArm.start();
    emit mailsDisabledShown(true);
}

void AlarmNotification::tmrEmailReArm_Timer() {
    model::AlarmState& alarm = m_app.alarm;
    const bool repeatOn = m_app.settings.RepeatEnabled;
    if (repeatOn) {
        alarm.AlarmReArmTicks = countedOn(alarm.AlarmReArmTicks, m_reArmCountedTo);
        if (alarm.AlarmReArmTicks <= m_app.settings.EmailReArmSeconds)
            return;
    }
    alarm.AlarmReArmTicks = 0;
    // A run under way owns its error flag: what it gathered before the re-arm is its end's to
    // mail.
    if (!m_app.runGate.held())
        m_app.run.RunErrorFlag = false;
    alarm.AlarmActive = false;
    m_tmrEmailReArm.stop();
    emit mailsDisabledShown(false);
    if (!repeatOn)
        return;
    progress(u"Sending Re-Arm of Notification Email"_s);
    alarm.AlarmSubject = ReArmAlarmSubject;
    alarm.AlarmBody.clear();
    if (m_app.settings.EmailNotificationEnabled)
        sendTickMail(alarm.AlarmBody);
}

void AlarmNotification::tmrWatchDogTimer_Timer() {
    const model::ExtDbSettingsRecord& db = m_app.ExtDbSettings;
    const bool mailOn = m_app.settings.EmailNotificationEnabled;
    const ClockWatchdog::Look at{m_app.settings.EmailWatchDogMinutes,
                                 m_app.settings.RepeatEnabled && !m_app.flags.RepeatOnHold,
                                 db.Enabled && !db.Connected && mailOn, platform::Clock::nowUtc()};
    const QStringList events = m_watchdog.look(at, m_app.ClockTable, m_app.ExtDbSettings);
    if (events.isEmpty())
        return;
    progress(u"Sending alarm notification email"_s);
    m_app.alarm.AlarmSubject = ErrorAlarmSubject;
    m_app.alarm.AlarmBody = u"Kestrelink is reporting at "_s + alarmTime(platform::Clock::now()) +
                            u" the following events!\r\n"_s + events.join(u"\r\n"_s) + u"\r\n"_s;
    if (mailOn)
        sendTickMail(m_app.alarm.AlarmBody);
}

bool AlarmNotification::methodCollectsErrors() const {
    const QString& method = m_app.settings.EmailNotificationMethod;
    return method == ImmediateMethod || method == CappedMethod;
}

void AlarmNotification::progress(const QString& text) {
    if (m_app.flags.UnattendedMode)
        m_runLog.subWriteRunLogLine(text);
    state::subShowProgressInfo(m_app, text, false);
}

} // namespace kl::scheduler
