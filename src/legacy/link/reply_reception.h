#pragma once

#include <QByteArrayView>

#include "command_run/family_services.h"
#include "legacy/link/reply_assembler.h"

namespace kl::legacy::link {

class FrameSequence;
class LinkAttempt;
class LinkClockTable;
class ReplyTimeout;

// Takes in what a clock sends back: assembles frames, tests their checksum, that they come
// from the clock the request was for and, with the comms integrity check on, that they answer
// the request just sent (the sequence digit at frame position 19). Every good frame of the
// clock asked sets the echo character of the next request, when it holds a printable one. An
// accepted serial frame is the attempt's reply and ends it; an accepted TCP frame is kept for
// the TCP transport. One reply is taken per attempt: a frame repeated after it is not taken
// again.
class ReplyReception {
public:
    ReplyReception(const command_run::FamilyServices& services, LinkClockTable& clocks,
                   ReplyTimeout& timeout, FrameSequence& sequence);

    // Called before each attempt: the site and clock texts of its request's frame name the
    // clock whose reply is awaited ("****" any site or clock, "9999" the broadcast), and its
    // reply goes to `attempt`, which must outlive every reply that may still arrive.
    void expect(LinkAttempt& attempt);

    // The serial port's received characters. False only after a reported failure (a
    // sequence position that holds no digit), which leaves the rest of the delivery unread.
    // `integrityCheck` is the setting CommsIntegrityCheckEbabled.
    bool blnProcessRecievedData(QByteArrayView received, bool integrityCheck);

    // Everything the TCP connection has delivered so far in this attempt.
    void subProcessIPReceivedData(QByteArrayView received, bool integrityCheck);

private:
    enum class Sequence { Current, Other, NotADigit };
    Sequence sequenceAt(QByteArrayView text, qsizetype index) const;
    bool fromClockAsked(QByteArrayView body) const;
    bool acceptable(QByteArrayView body);
    void dropOutOfStep();
    void takeEchoCharacter(QByteArrayView body, qsizetype index);
    bool takeSerialFrame(const QByteArray& body, bool integrityCheck);
    bool takeTcpFrame(const QByteArray& frame, bool integrityCheck);
    void reportNotADigit(const QString& procedure);
    QString requestCode() const;
    void audit(const QString& text);

    const command_run::FamilyServices m_services;
    LinkClockTable& m_clocks;
    ReplyTimeout& m_timeout;
    FrameSequence& m_sequence;
    ReplyAssembler m_assembler;
    // Replies that come before the first request belong to no attempt.
    LinkAttempt* m_attempt = nullptr;
};

} // namespace kl::legacy::link
