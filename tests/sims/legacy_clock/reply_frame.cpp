/*
 * Assembles a reply: the header fields are padded or cut to a fixed width, then come the payload
 * and ETX, then the CRC over SOH through ETX. Faults are applied only after the CRC has been
 * computed.
 */
#include "reply_frame.h"

#include "crc16.h"
#include "frame_layout.h"

namespace kl::sims::legacy_clock {

QByteArray buildReplyFrame(const ReplyHeader& header, const QByteArray& payload,
                           const ReplyFaults& faults) {
    QByteArray frame;
    frame.append(kSoh);
    // With truncation on, "12" becomes "12000000" (zeros on the right) and a longer value is cut
    // to eight.
    frame.append(header.hostAddress.leftJustified(8, '0', true));
    frame.append(header.site.leftJustified(4, '0', true));
    frame.append(header.clock.leftJustified(4, '0', true));
    frame.append(header.echo);
    frame.append(header.sequence);
    frame.append(kStx);
    frame.append(payload);
    frame.append(kEtx);

    quint16 crc = crc16Modbus(frame);
    if (faults.badCrc)
        crc = static_cast<quint16>(crc ^ 0x5A5A);
    if (faults.noEtx)
        frame.chop(1);
    // After noEtx the digits are still the CRC of the frame that included the ETX.
    frame.append(crcDigits(crc));
    frame.append(kEot);
    return frame;
}

} // namespace kl::sims::legacy_clock
