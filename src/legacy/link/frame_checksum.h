#pragma once

#include <QByteArray>

namespace kl::base {
class ErrorReporter;
}
namespace kl::legacy::link {
struct LinkSession;
}

namespace kl::legacy::link {

class LinkClockTable;

// Sets CrcText to the checksum of an outgoing frame from SOH through ETX; blanks at either
// end are left out.
void cmdComputeCRC(LinkSession& link, const QByteArray& frame);

// Checks a received frame without its SOH and EOT: the body through ETX, then four
// checksum digits (either case). Sets CrcText and CrcOk; a good frame also reloads the
// watchdog of the clock being served. A text shorter than four characters, or a clock index
// outside the table, is reported without a box and fails the check.
void cmdCheckCRC(LinkSession& link, base::ErrorReporter& reporter, LinkClockTable& clocks,
                 const QByteArray& received);

} // namespace kl::legacy::link
