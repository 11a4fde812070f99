#pragma once

#include <QByteArrayView>

#include "legacy/link/reply_assembler.h"

namespace kl::app {
struct AppContext;
}

namespace kl::legacy::link {

class ReplyHandlers;
class LinkClockTable;
class ReplyTimeout;

// Takes in what a clock sends back: assembles frames, tests their checksum and, with the
// comms integrity check on, that they answer the request just sent (the sequence digit at
// frame position 19). Every good frame sets the echo character of the next request. An
// accepted serial frame is interpreted at once and ends the attempt; an accepted TCP frame
// is kept for the TCP transport.
class ReplyReception {
public:
    ReplyReception(app::AppContext& app, LinkClockTable& clocks, ReplyHandlers& details,
                   ReplyTimeout& timeout);

    // The serial port's received characters. False only after a reported failure (a
    // sequence position that holds no digit), which leaves the rest of the delivery unread.
    // `integrityCheck` is the setting CommsIntegrityCheckEbabled.
    bool blnProcessRecievedData(QByteArrayView received, bool integrityCheck);

    // Everything the TCP connection has delivered so far in this attempt.
    void subProcessIPReceivedData(QByteArrayView received, bool integrityCheck);

private:
    enum class Sequence { Current, Other, NotADigit };
    Sequence sequenceAt(const QByteArray& text, qsizetype index) const;
    bool takeSerialFrame(const QByteArray& body, bool integrityCheck);
    void takeTcpFrame(const QByteArray& frame, bool integrityCheck);
    void reportNotADigit(const QString& procedure);
    void audit(const QString& text);

    app::AppContext& m_app;
    LinkClockTable& m_clocks;
    ReplyHandlers& m_details;
    ReplyTimeout& m_timeout;
    ReplyAssembler m_assembler;
};

} // namespace kl::legacy::link
