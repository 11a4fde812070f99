#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kl::legacy::link {

// Frame positions 10 to 17 of every request: the address of this program on the clock link.
inline constexpr QByteArrayView HostAddressText = "00019999";

// One request as it goes on the wire: SOH, the site and clock texts (four characters each),
// the host address, the sequence digit as one decimal digit, the echo character, the
// three-letter request code, STX, the data, ETX, the CRC-16/MODBUS of SOH through ETX as
// four upper-case hexadecimal digits, EOT.
QByteArray buildLegacyClockFrame(QByteArrayView siteText, QByteArrayView clockText,
                                 qint16 sequenceDigit, QByteArrayView echoChar, QByteArrayView code,
                                 QByteArrayView data);

// The sequence digit after `digit`: 1 to 9, then 1 again.
qint16 nextSequenceDigit(qint16 digit);

// Whether a reply without its SOH and EOT carries the clock's refusal: counted from 1, its
// characters 20 to 23 read "NACK", without regard to case.
bool isNackReply(QByteArrayView reply);

} // namespace kl::legacy::link
