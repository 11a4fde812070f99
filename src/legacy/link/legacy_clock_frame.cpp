#include "legacy/link/legacy_clock_frame.h"

#include "legacy/link/crc16.h"

namespace kl::legacy::link {

namespace {

constexpr char Soh = '\x01';
constexpr char Stx = '\x02';
constexpr char Etx = '\x03';
constexpr char Eot = '\x04';

} // namespace

QByteArray buildLegacyClockFrame(QByteArrayView siteText, QByteArrayView clockText,
                                 qint16 sequenceDigit, QByteArrayView echoChar, QByteArrayView code,
                                 QByteArrayView data) {
    QByteArray frame;
    frame.reserve(29 + data.size());
    frame += Soh;
    frame += siteText;
    frame += clockText;
    frame += HostAddressText;
    frame += QByteArray::number(sequenceDigit);
    frame += echoChar;
    frame += code;
    frame += Stx;
    frame += data;
    frame += Etx;
    frame += crcHexDigits(crc16Modbus(frame));
    frame += Eot;
    return frame;
}

qint16 nextSequenceDigit(qint16 digit) {
    return digit >= 9 ? 1 : digit + 1;
}

} // namespace kl::legacy::link
