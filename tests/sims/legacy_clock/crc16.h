#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace kl::sims::legacy_clock {

// CRC-16/MODBUS (initial value 0xFFFF, reflected polynomial 0xA001, no final XOR): the
// simulator keeps its own checksum so that it can catch a faulty one in the program it talks
// to.
quint16 crc16Modbus(QByteArrayView bytes);

// The checksum as it travels in a frame: four upper-case hexadecimal digits, most significant
// first, zero-padded.
QByteArray crcDigits(quint16 crc);

} // namespace kl::sims::legacy_clock
