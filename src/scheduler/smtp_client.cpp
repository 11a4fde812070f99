#include "scheduler/smtp_client.h"

#include <algorithm>
#include <utility>

#include <QSysInfo>

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "scheduler/mail_sender.h"

namespace kl::scheduler {

namespace {

using namespace Qt::StringLiterals;

constexpr int StartMailInput = 354;
constexpr int Completed = 250;
// The wanted code of a step that takes any 2xx reply.
constexpr int AnyPositive = 2;

bool wantedReply(const SmtpReply& reply, int wanted) {
    return wanted == AnyPositive ? reply.positive() : reply.code == wanted;
}

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0) + u" s"_s;
}

QString serverName(const SmtpMessage& mail) {
    return mail.server + u':' + QString::number(mail.port);
}

// 530 is the server wanting a login (or TLS) before it takes mail, which this client never
// gives: the user needs another server, not another try.
constexpr int AuthenticationRequired = 530;

QString refusal(const QString& after, const SmtpReply& reply) {
    QString text = u"the server refused "_s + after + u": "_s + reply.shown();
    if (reply.code == AuthenticationRequired)
        text += u": it takes mail only after a login, and alarm mail is sent as plain SMTP "
                u"without login or encryption; name a relay that accepts it (a local mail "
                u"server or the site's internal relay on port 25)"_s;
    return text;
}

} // namespace

SmtpClient::SmtpClient(std::chrono::milliseconds limit)
    : m_limit(limit), m_waitLimit(limit), m_channel(std::make_unique<platform::io::TcpChannel>()) {}

SmtpOutcome SmtpClient::send(const SmtpMessage& mail, std::function<bool()> abandonWhen,
                             bool keepTextInFlight) {
    SmtpOutcome outcome;
    if (!smtpAddressUsable(mail.from)) {
        outcome.failure = u"the sender address holds a control character"_s;
        return outcome;
    }
    // A text that is no address is never handed to the server whole, where its parameters
    // would be read too.
    if (const QString fault = senderFaultText(mail.from); !fault.isEmpty()) {
        outcome.failure = fault;
        return outcome;
    }
    QStringList recipients;
    QString to;
    QStringList copies;
    const auto take = [&](const QString& address, bool primary) {
        if (!smtpAddressUsable(address)) {
            outcome.notes << u"a recipient holding a control character was left out"_s;
            return;
        }
        const QString trimmed = address.trimmed();
        if (trimmed.isEmpty())
            return;
        if (!plainSmtpCarries(trimmed)) {
            outcome.notes << u"the recipient \""_s + trimmed +
                                 u"\" holds a letter beyond ASCII, which plain SMTP cannot "
                                 u"carry: it was left out"_s;
            return;
        }
        recipients << trimmed;
        if (primary)
            to = trimmed;
        else
            copies << trimmed;
    };
    take(mail.to, true);
    for (const QString& copy : mail.copies)
        take(copy, false);

    if (recipients.isEmpty()) {
        outcome.failure = u"no recipient is enabled"_s;
        return outcome;
    }
    m_reader.clear();
    startExchange(std::move(abandonWhen));
    bool textSent = false;
    std::chrono::steady_clock::time_point replyDue;
    if (connectToServer(mail, outcome)) {
        const std::optional<platform::net::IpAddress> local = m_channel->localAddress();
        const QString hostName = QSysInfo::machineHostName();
        const QString helo = u"HELO "_s + (local ? smtpHeloName(hostName, *local) : hostName);
        QString failure;
        const bool greeted = awaitReply(u"the connection"_s, AnyPositive, failure) == Step::Taken;
        outcome.failure = failure;
        if (greeted && step(helo, AnyPositive, outcome) &&
            step(u"MAIL FROM:<"_s + mailSenderOf(mail.from).address + u'>', AnyPositive, outcome) &&
            sendRecipients(recipients, outcome) && step(u"DATA"_s, StartMailInput, outcome)) {
            textSent = true;
            sendData(mail, to, copies, hostName);
            replyDue = std::chrono::steady_clock::now() + m_limit;
            outcome.delivered =
                awaitReply(u"the mail's text"_s, Completed, outcome.failure) == Step::Taken;
        }
    }
    outcome.abandonedUntaken = !outcome.delivered && !textSent && m_abandoning->abandoned();
    if (keepTextInFlight && textSent && textAwaitedWhenAbandoned())
        outcome.textInFlight = std::make_shared<SmtpTextInFlight>(
            SmtpTextInFlight{std::exchange(m_channel, std::make_unique<platform::io::TcpChannel>()),
                             std::exchange(m_reader, {}), replyDue});
    endExchange();
    return outcome;
}

SmtpOutcome SmtpClient::finishText(SmtpTextInFlight inFlight, std::function<bool()> abandonWhen) {
    using namespace std::chrono;
    SmtpOutcome outcome;
    m_channel = std::move(inFlight.channel);
    m_reader = std::move(inFlight.reader);
    startExchange(std::move(abandonWhen));
    m_waitLimit = std::max(duration_cast<milliseconds>(inFlight.replyDue - steady_clock::now()),
                           milliseconds(0));
    outcome.delivered = awaitReply(u"the mail's text"_s, Completed, outcome.failure) == Step::Taken;
    m_waitLimit = m_limit;
    endExchange();
    return outcome;
}

void SmtpClient::startExchange(std::function<bool()> abandonWhen) {
    m_lost = false;
    m_waitLimit = m_limit;
    m_abandoning = std::make_unique<platform::AbandonableWait>(std::move(abandonWhen));
}

void SmtpClient::endExchange() {
    // After a refusal the server hears that we are done; the mail is settled by now, so the
    // reply to QUIT changes nothing.
    if (m_channel->isOpen() && !m_lost) {
        QString ignored;
        command(u"QUIT"_s, AnyPositive, ignored);
    }
    m_channel->close();
    m_abandoning.reset();
}

// The wait for the reply to the mail's text ended on STOP or the exit, with the connection
// still open and the reply still to come.
bool SmtpClient::textAwaitedWhenAbandoned() const {
    return m_lost && m_abandoning->abandoned() && m_channel->isOpen() && !m_reader.overran() &&
           !m_reader.hasReply();
}

bool SmtpClient::waitForServer(const std::function<bool()>& done) {
    return m_channel->waitFor(
               [&] {
                   m_reader.feed(m_channel->readAvailable());
                   return done() || m_abandoning->abandoned();
               },
               m_waitLimit) &&
           done();
}

bool SmtpClient::connectToServer(const SmtpMessage& mail, SmtpOutcome& outcome) {
    using platform::net::ConnectFailure;
    if (m_channel->connectTo(mail.server, mail.port, m_limit,
                             [this] { return m_abandoning->abandoned(); }))
        return true;
    const ConnectFailure failure = m_channel->connectFailure();
    const int limitSeconds = int(std::chrono::duration_cast<std::chrono::seconds>(m_limit).count());
    outcome.failure =
        failure == ConnectFailure::None
            ? whyAbandoned() + u" while connecting to "_s + serverName(mail)
        : failure == ConnectFailure::TimedOut
            ? u"no connection to "_s + serverName(mail) + u" within "_s + seconds(m_limit)
            : u"no connection to "_s + serverName(mail) + u": "_s +
                  platform::net::connectFailureText(failure, mail.server, limitSeconds);
    return false;
}

bool SmtpClient::step(const QString& line, int wanted, SmtpOutcome& outcome) {
    return command(line, wanted, outcome.failure) == Step::Taken;
}

SmtpClient::Step SmtpClient::command(const QString& line, int wanted, QString& failure) {
    sendLine(line.toLatin1());
    return awaitReply(u'"' + line + u'"', wanted, failure);
}

// Why the exchange was abandoned: the cause of the wait that ended it (a limit of the
// caller's), else STOP or the exit.
QString SmtpClient::whyAbandoned() const {
    const QString cause = m_abandoning->abandonCause();
    return cause.isEmpty() ? u"stopped"_s : cause;
}

// Waits for the server's whole reply and checks its code.
SmtpClient::Step SmtpClient::awaitReply(const QString& after, int wanted, QString& failure) {
    const bool ended = waitForServer(
        [this] { return m_reader.hasReply() || m_reader.overran() || !m_channel->isOpen(); });
    if (m_reader.overran()) {
        m_lost = true;
        failure = u"the server's reply to "_s + after +
                  u" ran over %1 KiB or %2 lines"_s.arg(SmtpReplyReader::MaxReplyBytes / 1024)
                      .arg(SmtpReplyReader::MaxReplyLines);
        return Step::Lost;
    }
    if (!m_reader.hasReply()) {
        m_lost = true;
        failure = ended ? u"the server closed the connection after "_s + after
                  : m_abandoning->abandoned()
                      ? whyAbandoned() + u" while waiting for the reply to "_s + after
                      : u"no reply to "_s + after + u" within "_s + seconds(m_limit);
        return Step::Lost;
    }
    const SmtpReply reply = m_reader.takeReply();
    if (wantedReply(reply, wanted))
        return Step::Taken;
    failure = refusal(after, reply);
    return Step::Refused;
}

// A recipient the server refuses is passed over; the mail needs one it takes.
bool SmtpClient::sendRecipients(const QStringList& recipients, SmtpOutcome& outcome) {
    int taken = 0;
    for (const QString& recipient : recipients) {
        QString failure;
        switch (command(u"RCPT TO:<"_s + recipient + u'>', AnyPositive, failure)) {
        case Step::Taken:
            ++taken;
            break;
        case Step::Refused:
            outcome.notes << failure;
            break;
        case Step::Lost:
            outcome.failure = failure;
            return false;
        }
    }
    if (taken == 0)
        outcome.failure = u"the server refused every recipient"_s;
    return taken > 0;
}

// The message, an empty line and the "." that ends the data, dated when the mail was made (now
// when it says nothing).
void SmtpClient::sendData(const SmtpMessage& mail, const QString& to, const QStringList& copies,
                          const QString& hostName) {
    const QDateTime sentAt = mail.sentAt.isValid() ? mail.sentAt : platform::Clock::now();
    sendLine(smtpMessageText(mail, to, copies, sentAt, hostName) + "\r\n\r\n.");
}

// A line the server does not take goes unanswered: the step waiting for the reply then ends on
// the connection the failure closed, or on the limit.
void SmtpClient::sendLine(const QByteArray& line) {
    m_channel->send(line + "\r\n", m_limit);
}

} // namespace kl::scheduler
