/*
 * Turns alarm texts into SMTP messages from the settings and sends them one at a time through a
 * client that is waited on, with a bounded queue for mails asked for while one is being sent. A
 * mail the client abandons can be handed to a second worker that finishes it "beside" the caller.
 * Each outcome is written to the audit log, the run log and the progress lines, and kept as the
 * alarm icon's trouble text. send and sendBeside share the m_sending flag: while it is set, both
 * only queue.
 */
#include "scheduler/alarm_mailer.h"

#include "base/run_log_feed.h"
#include "platform/clock.h"
#include "scheduler/alarm_texts.h"
#include "scheduler/mail_sender.h"
#include "state/app_context.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

constexpr qint64 InvalidProcedureCall = 5;

QString queueFull() {
    return QString::number(AlarmMailer::QueueLimit) + u" mails already wait for the mail server"_s;
}

} // namespace

bool composeAlarmMail(const model::SettingsRecord& settings, const QString& subject,
                      const QString& body, const QDateTime& now, SmtpMessage& mail,
                      QString& failure) {
    bool isNumber = false;
    const uint port = settings.EmailServerPort.trimmed().toUInt(&isNumber);
    // Text toUInt cannot read, port 0 and values above 65535 are refused; " 25 " is trimmed and
    // accepted, "25a" is not.
    if (!isNumber || port == 0 || port > 65535) {
        failure =
            u"the mail server port \""_s + settings.EmailServerPort + u"\" is no port number"_s;
        return false;
    }
    // Reset first, so nothing of an earlier message survives in `mail`.
    mail = SmtpMessage{};
    mail.from = settings.EmailFrom;
    mail.server = settings.EmailServerName;
    mail.message = u"[Alarm sent to mail server at "_s + alarmTime(now) + u"]\r\n"_s + body;
    mail.port = quint16(port);
    // The first address is the main recipient and the others are copies, each only when its flag
    // is set; with the first disabled, `to` stays empty while copies may still be set.
    if (settings.EmailToEnabled[0])
        mail.to = settings.EmailTo[0];
    for (std::size_t n = 1; n < settings.EmailTo.size(); ++n) {
        if (settings.EmailToEnabled[n])
            mail.copies << settings.EmailTo[n];
    }
    mail.subject = subject;
    mail.sentAt = now;
    return true;
}

QString alarmMailFault(const model::SettingsRecord& settings) {
    // Empty means no fault: notifications are off, or the sender address passes senderFaultText.
    if (!settings.EmailNotificationEnabled)
        return {};
    const QString fault = senderFaultText(settings.EmailFrom);
    if (fault.isEmpty())
        return {};
    return u"No alarm mail can be sent: "_s + fault +
           u". Until the From Address is mended in the Event Notification settings, every alarm "
           u"goes unmailed."_s;
}

AlarmMailer::AlarmMailer(state::AppContext& app, std::chrono::milliseconds limit)
    : m_app(app), m_client(limit), m_beside(limit) {}

bool AlarmMailer::send(const QString& subject, const QString& body,
                       std::function<bool()> abandonWhen,
                       std::function<bool()> besideWhenAbandoned) {
    // The queued form keeps both callbacks, so a waiting mail can still be abandoned or go beside
    // when its turn comes.
    Waiting mail{subject, body, std::move(abandonWhen), std::move(besideWhenAbandoned), {}};
    // A send started while another is under way only queues, and returns false with the reason in
    // m_lastFailure.
    if (m_sending) {
        m_lastFailure = queuedBehind(std::move(mail))
                            ? u"another mail is being sent; this one goes out after it"_s
                            : queueFull();
        return false;
    }
    m_sending = true;
    QString failure;
    const bool delivered = deliver(mail, failure);
    // The queue is drained before returning, including mails queued during these deliveries; their
    // failures are said by deliver, but only the first mail's failure becomes m_lastFailure.
    while (!m_waiting.empty()) {
        // Copied, not referenced, because pop_front destroys the front element.
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        QString ignored;
        deliver(next, ignored);
    }
    m_lastFailure = failure;
    m_sending = false;
    return delivered;
}

void AlarmMailer::sendBeside(const QString& subject, const QString& body, Settled settled) {
    if (m_sending) {
        // Queued with its settled callback and no abandon test; a full queue settles false at
        // once.
        if (!queuedBehind({subject, body, {}, {}, settled}))
            settled(false);
        return;
    }
    SmtpMessage mail;
    QString failure;
    if (!compose(subject, body, mail, failure)) {
        settled(false);
        return;
    }
    // Handed on without waiting: settled runs later, through besideOutcome.
    handBeside(mail, std::move(settled));
}

void AlarmMailer::handBeside(const SmtpMessage& mail, Settled settled) {
    m_beside.hand(mail, besideOutcome(std::move(settled)));
}

void AlarmMailer::handInFlight(const SmtpMessage& mail, std::shared_ptr<SmtpTextInFlight> inFlight,
                               Settled settled) {
    m_beside.handInFlight(mail, std::move(inFlight), besideOutcome(std::move(settled)));
}

// Each beside outcome is said, then settled, then m_besideSettled is told; `this` is captured, so
// the mailer must outlive the worker's pending callbacks.
SmtpWorker::Settled AlarmMailer::besideOutcome(Settled settled) {
    return
        [this, settled = std::move(settled)](const SmtpMessage& sent, const SmtpOutcome& outcome) {
            sayOutcome(sent, outcome);
            if (settled)
                settled(outcome.delivered);
            if (m_besideSettled)
                m_besideSettled();
        };
}

// False, and said, when QueueLimit mails wait already.
bool AlarmMailer::queuedBehind(Waiting mail) {
    // Example: with QueueLimit mails already waiting, one more is said as not sent and dropped.
    if (m_waiting.size() >= QueueLimit) {
        sayNotSent(mail.subject, queueFull());
        return false;
    }
    m_waiting.push_back(std::move(mail));
    return true;
}

// Settles `waiting` once its outcome is known: here, or beside when it is handed on.
bool AlarmMailer::deliver(const Waiting& waiting, QString& failure) {
    SmtpMessage mail;
    bool delivered = false;
    if (compose(waiting.subject, waiting.body, mail, failure)) {
        // The client learns only whether a beside callback exists; whether to go beside is asked
        // afterwards, of the callback itself.
        SmtpOutcome outcome =
            m_client.send(mail, waiting.abandonWhen, bool(waiting.besideWhenAbandoned));
        // Beside only when the client gave up, untaken or with its text in flight, and the
        // caller's callback still agrees at that moment.
        const bool beside = (outcome.abandonedUntaken || outcome.textInFlight) &&
                            waiting.besideWhenAbandoned && waiting.besideWhenAbandoned();
        if (beside) {
            const QString named = u"Alarm mail \""_s + smtpSubjectLine(mail.subject) + u'"';
            // A mail whose text went out is waited on for the server's reply, never sent again.
            if (outcome.textInFlight) {
                audit(named + u" waits beside for the server's reply to its text: "_s +
                      outcome.failure);
                handInFlight(mail, std::move(outcome.textInFlight), waiting.settled);
            } else {
                audit(named + u" goes on beside: "_s + outcome.failure);
                handBeside(mail, waiting.settled);
            }
            failure = u"it goes on beside the work under way"_s;
            // Returns without settling: the beside worker settles the mail later.
            return false;
        }
        // Not handed beside, so nothing will wait for the server's reply to a text in flight.
        outcome.textInFlight.reset();
        sayOutcome(mail, outcome);
        failure = outcome.failure;
        delivered = outcome.delivered;
    }
    // Also reached when composing fails, so `settled` runs for every mail not handed beside.
    if (waiting.settled)
        waiting.settled(delivered);
    return delivered;
}

bool AlarmMailer::compose(const QString& subject, const QString& body, SmtpMessage& mail,
                          QString& failure) {
    // Stamped with the time of composing, so a queued mail carries the time of its own turn, not
    // that of the request.
    if (composeAlarmMail(m_app.settings, subject, body, platform::Clock::now(), mail, failure))
        return true;
    m_app.reporter.subReportError(false, u"cMail"_s, u"SendMail()"_s, QString(),
                                  InvalidProcedureCall, failure);
    audit(u"Alarm mail \""_s + smtpSubjectLine(subject) + u"\" not sent: "_s + failure);
    return false;
}

void AlarmMailer::sayOutcome(const SmtpMessage& mail, const SmtpOutcome& outcome) {
    const QString named = u"Alarm mail \""_s + smtpSubjectLine(mail.subject) + u'"';
    for (const QString& note : outcome.notes)
        audit(named + u": "_s + note);
    if (outcome.delivered)
        audit(named + u" sent to "_s + mail.server);
    else
        sayNotSent(mail.subject, outcome.failure);
    keepTrouble(named, outcome);
}

// What the alarm icon says of the last mail, until one reaches every recipient. A sender no
// mail can go out from is said there from the settings themselves.
void AlarmMailer::keepTrouble(const QString& named, const SmtpOutcome& outcome) {
    QString& trouble = m_app.alarm.LastMailTrouble;
    // Full success clears the trouble even while the sender address has a fault.
    if (outcome.delivered && outcome.notes.isEmpty()) {
        trouble.clear();
        return;
    }
    // With a sender fault the icon's text comes from the settings, so this outcome leaves the
    // trouble as it stands.
    if (!alarmMailFault(m_app.settings).isEmpty())
        return;
    trouble =
        named +
        (outcome.delivered ? u" did not reach every recipient: "_s + outcome.notes.join(u"; "_s)
                           : u" was not sent: "_s + outcome.failure) +
        u". Check the addresses in the Event Notification settings and send a test mail; "
        u"this warning goes once a mail reaches every recipient."_s;
}

// A mail that did not go out is said where the run's own words go, besides the audit log:
// the run log of a command-line run (ERROR.TXT) and the dashboard's progress lines.
void AlarmMailer::sayNotSent(const QString& subject, const QString& failure) {
    const QString text =
        u"Alarm mail \""_s + smtpSubjectLine(subject) + u"\" not sent: "_s + failure;
    // The progress line writes the audit log's line.
    base::RunLogFeed::feed(m_app.reporter, text);
    state::subShowProgressInfo(m_app, text, false);
}

void AlarmMailer::audit(const QString& text) {
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace kl::scheduler
