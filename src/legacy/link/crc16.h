#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kl::legacy::link {

constexpr quint16 Crc16ModbusInit = 0xFFFF;

// CRC-16/MODBUS of `bytes`, continuing from `crc`: reflected, no final XOR. Only the low
// eight bits of each character reach the checksum.
quint16 crc16Modbus(QByteArrayView bytes, quint16 crc = Crc16ModbusInit);

// CRC-16/XMODEM of `bytes`: initial value 0, most significant bit first, no final XOR.
quint16 crc16Xmodem(QByteArrayView bytes);

// The four upper-case hexadecimal digits of a CRC, most significant first, zero-padded.
QByteArray crcHexDigits(quint16 crc);

} // namespace kl::legacy::link
