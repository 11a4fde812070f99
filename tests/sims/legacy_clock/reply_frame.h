#pragma once

#include <QByteArray>

namespace kl::sims::legacy_clock {

// The header of a reply (positions count from 1, SOH at 1):
//   2-9   the host's address, copied from positions 10-17 of the request ("00019999")
//   10-13 the answering clock's site number, 14-17 its clock number
//   18    the clock's echo character, which the host sends back in its next request
//   19    the sequence digit of the request being answered
//   20    STX
// then the payload, ETX, four CRC digits over SOH through ETX, and EOT.
struct ReplyHeader {
    QByteArray hostAddress;
    QByteArray site;
    QByteArray clock;
    char echo = 'A';
    char sequence = '1';
};

// Deliberate faults, for the host's error paths.
struct ReplyFaults {
    bool badCrc = false; // the CRC digits do not match the frame
    bool noEtx = false;  // the CRC digits follow the payload directly; they are the CRC of
                         // the frame with its ETX, as if the ETX had been lost on the way
};

QByteArray buildReplyFrame(const ReplyHeader& header, const QByteArray& payload,
                           const ReplyFaults& faults = {});

} // namespace kl::sims::legacy_clock
