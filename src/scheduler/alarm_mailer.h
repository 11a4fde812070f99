#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include <QDateTime>
#include <QString>

#include "scheduler/smtp_client.h"
#include "scheduler/smtp_worker.h"

namespace kl::state {
struct AppContext;
}
namespace kl::model {
struct SettingsRecord;
}

namespace kl::scheduler {

// The alarm mail as the settings make it at `now`: sender, server and port, the primary
// recipient and the copies that are switched on, `subject`, and a message that starts with the
// line "[Alarm sent to mail server at HH:MM DD/MM/YYYY]" before `body`, dated `now`. False,
// saying why in `failure`, when the port is no number from 1 to 65535.
bool composeAlarmMail(const model::SettingsRecord& settings, const QString& subject,
                      const QString& body, const QDateTime& now, SmtpMessage& mail,
                      QString& failure);

// Why no alarm mail can go out as the settings stand, in words that say how to mend it: the mails
// are on and the sender is one no mail can go out from. Empty otherwise.
QString alarmMailFault(const model::SettingsRecord& settings);

// Delivers alarm mails one after the other over the one SMTP client. A mail asked for while an
// exchange is under way (a timer tick during its waits) waits in a short queue and goes out
// after it; each is composed when its turn comes. A mail that must not hold up the work under
// way goes out beside it (sendBeside). Every outcome is written to the audit log, with the
// server's reply when it refused; a mail not sent is also said in the run's words.
class AlarmMailer {
public:
    // How many mails may wait behind the one being sent.
    static constexpr std::size_t QueueLimit = 4;

    explicit AlarmMailer(state::AppContext& app,
                         std::chrono::milliseconds limit = SmtpClient::DefaultLimit);
    AlarmMailer(const AlarmMailer&) = delete;
    AlarmMailer& operator=(const AlarmMailer&) = delete;

    // Sends `subject` and `body` as one mail and, when it was the first asked for, every mail
    // queued meanwhile. True when this mail was delivered; false when it was not, or when it
    // was queued behind the exchange under way (its outcome then goes to the audit log).
    // `abandonWhen` ends the mail's waits (STOP, the exit): it is then not delivered, unless
    // `besideWhenAbandoned` answers true then: a mail the server holds nothing of yet then goes
    // out beside (sendBeside) instead, and one whose text went out is waited on beside for the
    // server's reply, within its own bound, so it is neither lost nor sent twice.
    bool send(const QString& subject, const QString& body, std::function<bool()> abandonWhen = {},
              std::function<bool()> besideWhenAbandoned = {});
    // Sends `subject` and `body` without holding up the caller, for a timer's mail that falls
    // due inside other work (a run): queued behind the exchange under way on this thread, as
    // send() queues it, else made now and sent over a connection of its own from the worker's
    // thread, in the order asked. Its outcome is written as send()'s once it is known, then
    // `settled` runs, on this thread, told whether the mail was delivered.
    using Settled = std::function<void(bool delivered)>;
    void sendBeside(const QString& subject, const QString& body, Settled settled);
    // `settled` runs after every mail sent beside has settled, once its own `settled` ran.
    void setBesideSettled(std::function<void()> settled) { m_besideSettled = std::move(settled); }
    // A mail is being sent, here or beside.
    bool sending() const { return m_sending || m_beside.busy(); }
    // Why the mail last asked for through send() was not delivered; empty when it was.
    const QString& lastFailure() const { return m_lastFailure; }

private:
    struct Waiting {
        QString subject;
        QString body;
        std::function<bool()> abandonWhen;
        std::function<bool()> besideWhenAbandoned;
        Settled settled;
    };

    bool queuedBehind(Waiting mail);
    bool deliver(const Waiting& mail, QString& failure);
    void handBeside(const SmtpMessage& mail, Settled settled);
    void handInFlight(const SmtpMessage& mail, std::shared_ptr<SmtpTextInFlight> inFlight,
                      Settled settled);
    // What settles a mail sent beside: its outcome said, then `settled` told.
    SmtpWorker::Settled besideOutcome(Settled settled);
    bool compose(const QString& subject, const QString& body, SmtpMessage& mail, QString& failure);
    void sayOutcome(const SmtpMessage& mail, const SmtpOutcome& outcome);
    void sayNotSent(const QString& subject, const QString& failure);
    void keepTrouble(const QString& named, const SmtpOutcome& outcome);
    void audit(const QString& text);

    state::AppContext& m_app;
    SmtpClient m_client;
    SmtpWorker m_beside;
    std::deque<Waiting> m_waiting;
    std::function<void()> m_besideSettled;
    bool m_sending = false;
    QString m_lastFailure;
};

} // namespace kl::scheduler
