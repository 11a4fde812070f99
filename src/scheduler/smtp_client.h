#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>
#include <QStringList>

#include "platform/event_pump.h"
#include "platform/io/tcp_channel.h"
#include "scheduler/smtp_message.h"
#include "scheduler/smtp_text.h"

namespace kl::scheduler {

// An exchange abandoned after the mail's text went out, while its reply was awaited: the server
// may be taking the mail this very moment, so sending it again could deliver it twice, and
// closing could lose it. What is needed to wait on for that reply elsewhere.
struct SmtpTextInFlight {
    std::unique_ptr<platform::io::TcpChannel> channel;
    SmtpReplyReader reader;
    // The end of the mail's own bound for the reply.
    std::chrono::steady_clock::time_point replyDue;
};

// What became of one mail.
struct SmtpOutcome {
    bool delivered = false;
    // Why it was not delivered, with the server's reply where there was one.
    QString failure;
    // Recipients left out or refused by the server, one line each.
    QStringList notes;
    // The exchange was abandoned before the end of the mail's text went out: the server holds
    // nothing of it, so it may be sent again whole without going twice.
    bool abandonedUntaken = false;
    // The exchange was abandoned after the mail's text went out, and the sender asked to keep
    // it: the connection awaiting the server's reply (SmtpClient::finishText). Dropping it
    // closes the connection.
    std::shared_ptr<SmtpTextInFlight> textInFlight;
};

// The client side of one SMTP exchange at a time over a socket of its own. Each step waits
// for the server's whole reply and reads its code: the greeting, HELO, MAIL and every RCPT
// want 2xx (at least one recipient must be taken), DATA wants 354 and the end of the data 250.
// A refusal ends the exchange with QUIT. The waits let pending events run, so the program
// stays responsive, and each ends after `limit` or as soon as the connection drops.
class SmtpClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmtpClient)

public:
    static constexpr std::chrono::milliseconds DefaultLimit{30'000};

    explicit SmtpClient(std::chrono::milliseconds limit = DefaultLimit);

    // Sends `mail`; the socket is closed again whatever happens. Every wait of the exchange
    // ends as soon as `abandonWhen` (or the condition of a wait it runs on top of) answers true:
    // the mail is then not delivered. With `keepTextInFlight`, an exchange abandoned while the
    // reply to the mail's text is awaited is handed back open in the outcome instead.
    SmtpOutcome send(const SmtpMessage& mail, std::function<bool()> abandonWhen = {},
                     bool keepTextInFlight = false);
    // Waits on for the reply to the text of `inFlight`'s mail, within what is left of its
    // bound, and ends the exchange; `abandonWhen` as for send().
    SmtpOutcome finishText(SmtpTextInFlight inFlight, std::function<bool()> abandonWhen = {});

private:
    // How a step ended: the reply wanted, another reply, or none (silence or a dropped
    // connection).
    enum class Step { Taken, Refused, Lost };

    bool connectToServer(const SmtpMessage& mail, SmtpOutcome& outcome);
    void startExchange(std::function<bool()> abandonWhen);
    // QUIT, unless the server was lost, and the socket closed.
    void endExchange();
    bool textAwaitedWhenAbandoned() const;
    // Takes what the server sent until `done` answers true, the limit has passed or the exchange
    // is abandoned; the last answer of `done`.
    bool waitForServer(const std::function<bool()>& done);
    Step command(const QString& line, int wanted, QString& failure);
    Step awaitReply(const QString& after, int wanted, QString& failure);
    bool step(const QString& line, int wanted, SmtpOutcome& outcome);
    bool sendRecipients(const QStringList& recipients, SmtpOutcome& outcome);
    void sendData(const SmtpMessage& mail, const QString& to, const QStringList& copies,
                  const QString& hostName);
    void sendLine(const QByteArray& line);
    QString whyAbandoned() const;

    std::chrono::milliseconds m_limit;
    // How long the wait for the next reply may last: the limit, or what is left of it.
    std::chrono::milliseconds m_waitLimit;
    std::unique_ptr<platform::io::TcpChannel> m_channel;
    SmtpReplyReader m_reader;
    // Set when a reply did not come: the exchange then ends without QUIT.
    bool m_lost = false;
    // The exchange under way may be abandoned; null between exchanges.
    std::unique_ptr<platform::AbandonableWait> m_abandoning;
};

} // namespace kl::scheduler
