#include "legacy/link/crc16.h"

#include "legacy/link/crc_tables.h"

namespace kl::legacy::link {

quint16 crc16Modbus(QByteArrayView bytes, quint16 crc) {
    for (const char c : bytes) {
        const quint8 index = (crc ^ static_cast<quint8>(c)) & 0xFF;
        crc = (crc >> 8) ^ Crc16Table[index];
    }
    return crc;
}

quint16 crc16Xmodem(QByteArrayView bytes) {
    quint16 crc = 0;
    for (const char c : bytes) {
        const quint8 index = (crc >> 8) ^ static_cast<quint8>(c);
        crc = static_cast<quint16>(crc << 8) ^ FirmwareCrcTable[index];
    }
    return crc;
}

QByteArray crcHexDigits(quint16 crc) {
    return QByteArray::number(crc, 16).toUpper().rightJustified(4, '0');
}

} // namespace kl::legacy::link
