#pragma once

#include <QByteArrayView>

namespace kl::base {
class ErrorReporter;
}

namespace kl::legacy::link {

class LinkClockTable;

// Checks a received frame without its SOH and EOT: the body through ETX, then four checksum
// digits (either case); blanks at either end are left out. True when they match; a good frame
// also reloads the watchdog of the clock at `clockIndex`, unless it is a NACK. A text shorter than
// four characters, or a clock index outside the table, is reported without a box and fails the
// check.
bool cmdCheckCRC(base::ErrorReporter& reporter, LinkClockTable& clocks, qint32 clockIndex,
                 QByteArrayView received);

} // namespace kl::legacy::link
