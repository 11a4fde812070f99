#include "scheduler/alarm_mailer.h"

#include "platform/clock.h"
#include "scheduler/alarm_texts.h"
#include "state/app_context.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

constexpr qint64 InvalidProcedureCall = 5;

} // namespace

bool composeAlarmMail(const model::SettingsRecord& settings, const QString& subject,
                      const QString& body, const QDateTime& now, SmtpMessage& mail,
                      QString& failure) {
    bool isNumber = false;
    const uint port = settings.EmailServerPort.trimmed().toUInt(&isNumber);
    if (!isNumber || port == 0 || port > 65535) {
        failure =
            u"the mail server port \""_s + settings.EmailServerPort + u"\" is no port number"_s;
        return false;
    }
    mail = SmtpMessage{};
    mail.from = settings.EmailFrom;
    mail.server = settings.EmailServerName;
    mail.message = u"[Alarm sent to mail server at "_s + alarmTime(now) + u"]\r\n"_s + body;
    mail.port = quint16(port);
    if (settings.EmailToEnabled[0])
        mail.to = settings.EmailTo[0];
    for (std::size_t n = 1; n < settings.EmailTo.size(); ++n) {
        if (settings.EmailToEnabled[n])
            mail.copies << settings.EmailTo[n];
    }
    mail.subject = subject;
    return true;
}

AlarmMailer::AlarmMailer(state::AppContext& app, std::chrono::milliseconds limit)
    : m_app(app), m_client(limit) {}

bool AlarmMailer::send(const QString& subject, const QString& body,
                       std::function<bool()> abandonWhen) {
    if (m_sending) {
        if (m_waiting.size() >= QueueLimit) {
            m_lastFailure =
                QString::number(QueueLimit) + u" mails already wait for the mail server"_s;
            sayNotSent(subject, m_lastFailure);
            return false;
        }
        m_lastFailure = u"another mail is being sent; this one goes out after it"_s;
        m_waiting.push_back({subject, body, std::move(abandonWhen)});
        return false;
    }
    m_sending = true;
    QString failure;
    const bool delivered = deliver({subject, body, std::move(abandonWhen)}, failure);
    while (!m_waiting.empty()) {
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        QString ignored;
        deliver(next, ignored);
    }
    m_lastFailure = failure;
    m_sending = false;
    return delivered;
}

bool AlarmMailer::deliver(const Waiting& waiting, QString& failure) {
    SmtpMessage mail;
    if (!composeAlarmMail(m_app.settings, waiting.subject, waiting.body, platform::Clock::now(),
                          mail, failure)) {
        m_app.reporter.subReportError(false, u"cMail"_s, u"SendMail()"_s, QString(),
                                      InvalidProcedureCall, failure);
        audit(u"Alarm mail \""_s + smtpSubjectLine(waiting.subject) + u"\" not sent: "_s + failure);
        return false;
    }
    const SmtpOutcome outcome = m_client.send(mail, waiting.abandonWhen);
    for (const QString& note : outcome.notes)
        audit(u"Alarm mail \""_s + smtpSubjectLine(waiting.subject) + u"\": "_s + note);
    if (outcome.delivered)
        audit(u"Alarm mail \""_s + smtpSubjectLine(waiting.subject) + u"\" sent to "_s +
              mail.server);
    else
        sayNotSent(waiting.subject, outcome.failure);
    failure = outcome.failure;
    return outcome.delivered;
}

// A mail that did not go out is said where the run's own words go, besides the audit log:
// the run log of a command-line run (ERROR.TXT) and the dashboard's progress lines.
void AlarmMailer::sayNotSent(const QString& subject, const QString& failure) {
    const QString text =
        u"Alarm mail \""_s + smtpSubjectLine(subject) + u"\" not sent: "_s + failure;
    m_app.reporter.subLogNotice(text);
    state::subShowProgressInfo(m_app, text, false);
}

void AlarmMailer::audit(const QString& text) {
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, text);
}

} // namespace kl::scheduler
