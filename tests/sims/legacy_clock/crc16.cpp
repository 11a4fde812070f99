#include "crc16.h"

#include <array>

namespace kl::sims::legacy_clock {

namespace {

// One byte's eight steps of the bitwise algorithm, for every byte value: a reply of a thousand
// bytes would otherwise take eight thousand steps.
constexpr std::array<quint16, 256> ByteSteps = [] {
    std::array<quint16, 256> steps{};
    for (int value = 0; value < 256; ++value) {
        quint16 crc = static_cast<quint16>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001)
                            : static_cast<quint16>(crc >> 1);
        steps[value] = crc;
    }
    return steps;
}();

} // namespace

quint16 crc16Modbus(QByteArrayView bytes) {
    quint16 crc = 0xFFFF;
    for (const char byte : bytes)
        crc =
            static_cast<quint16>((crc >> 8) ^ ByteSteps[(crc ^ static_cast<quint8>(byte)) & 0xFF]);
    return crc;
}

QByteArray crcDigits(quint16 crc) {
    return QByteArray::number(crc, 16).toUpper().rightJustified(4, '0');
}

} // namespace kl::sims::legacy_clock
