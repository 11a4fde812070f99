#pragma once

#include <QByteArrayView>

#include "command_run/family_services.h"
#include "legacy/link/exchange_session.h"
#include "legacy/link/link_progress.h"
#include "legacy/link/link_session.h"
#include "legacy/link/reply_assembler.h"
#include "model/command_code.h"

namespace kl::legacy::link {

class ReplyHandlers;
class LinkClockTable;
class ReplyTimeout;

// Takes in what a clock sends back: assembles frames, tests their checksum, that they come
// from the clock the request was for and, with the comms integrity check on, that they answer
// the request just sent (the sequence digit at frame position 19). Every good frame of the
// clock asked sets the echo character of the next request, when it holds a printable one. An
// accepted serial frame is interpreted at once and ends the attempt; an accepted TCP frame
// is kept for the TCP transport. One reply is taken per request: a frame repeated after it
// is not interpreted again.
class ReplyReception {
public:
    ReplyReception(const command_run::FamilyServices& services, LinkSession& link,
                   LinkProgress& progress, LinkClockTable& clocks, ReplyHandlers& details,
                   ReplyTimeout& timeout);

    // Called before each attempt with the request frame about to be sent: its site and
    // clock texts name the clock whose reply is awaited ("****" any site or clock, "9999"
    // the broadcast), and no reply to it has been taken yet. Its reply is read into
    // `session`, which must outlive every reply that may still arrive.
    void expectReplyTo(const QByteArray& requestFrame, ExchangeSession& session);

    // The serial port's received characters. False only after a reported failure (a
    // sequence position that holds no digit), which leaves the rest of the delivery unread.
    // `integrityCheck` is the setting CommsIntegrityCheckEbabled.
    bool blnProcessRecievedData(QByteArrayView received, bool integrityCheck);

    // Everything the TCP connection has delivered so far in this attempt.
    void subProcessIPReceivedData(QByteArrayView received, bool integrityCheck);

    // Has the command's handler read an accepted reply, over either transport: the clock
    // answered, and a reply that refused the command becomes its reason. Returns the progress
    // line the handler made of it.
    QString interpretReply(model::CommandCode command, QByteArray& reply, ExchangeSession& session);

private:
    enum class Sequence { Current, Other, NotADigit };
    Sequence sequenceAt(const QByteArray& text, qsizetype index) const;
    bool fromClockAsked(const QByteArray& body) const;
    bool acceptable(const QByteArray& body);
    void dropOutOfStep();
    void takeEchoCharacter(const QByteArray& body, qsizetype index);
    bool takeSerialFrame(const QByteArray& body, bool integrityCheck);
    bool takeTcpFrame(const QByteArray& frame, bool integrityCheck);
    void reportNotADigit(const QString& procedure);
    void audit(const QString& text);

    const command_run::FamilyServices m_services;
    LinkSession& m_link;
    LinkProgress& m_progress;
    LinkClockTable& m_clocks;
    ReplyHandlers& m_details;
    ReplyTimeout& m_timeout;
    ReplyAssembler m_assembler;
    // Until the first request names its clock, any clock's reply is taken.
    QByteArray m_requestSite = QByteArrayLiteral("****");
    QByteArray m_requestClock = QByteArrayLiteral("****");
    bool m_replyTaken = false;
    // Replies that come before the first request belong to no exchange.
    ExchangeSession m_noExchange;
    ExchangeSession* m_session = &m_noExchange;
};

} // namespace kl::legacy::link
