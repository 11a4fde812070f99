#include "legacy/link/crc16.h"

#include "legacy/link/crc_tables.h"

#include <array>

namespace kl::legacy::link {

namespace {

using ByteTable = std::array<quint16, 256>;

// The table of a byte followed by 0 to 7 zero bytes, for eight bytes a step: a download's
// replies are checked as fast as they arrive.
const std::array<ByteTable, 8>& slicedCrc16Tables() {
    static const std::array<ByteTable, 8> tables = [] {
        std::array<ByteTable, 8> sliced{};
        sliced[0] = Crc16Table;
        for (std::size_t zeros = 1; zeros < sliced.size(); ++zeros) {
            for (std::size_t byte = 0; byte < 256; ++byte) {
                const quint16 before = sliced[zeros - 1][byte];
                sliced[zeros][byte] = (before >> 8) ^ Crc16Table[before & 0xFF];
            }
        }
        return sliced;
    }();
    return tables;
}

} // namespace

quint16 crc16Modbus(QByteArrayView bytes, quint16 crc) {
    const std::array<ByteTable, 8>& sliced = slicedCrc16Tables();
    const auto* next = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype left = bytes.size();
    for (; left >= 8; left -= 8, next += 8) {
        const quint16 first = crc ^ quint16(next[0] | next[1] << 8);
        crc = sliced[7][first & 0xFF] ^ sliced[6][first >> 8] ^ sliced[5][next[2]] ^
              sliced[4][next[3]] ^ sliced[3][next[4]] ^ sliced[2][next[5]] ^ sliced[1][next[6]] ^
              sliced[0][next[7]];
    }
    for (; left > 0; --left, ++next)
        crc = (crc >> 8) ^ Crc16Table[(crc ^ *next) & 0xFF];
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
    // Written in place: every request and every reply has its digits made.
    static constexpr char Digits[] = "0123456789ABCDEF";
    QByteArray digits(4, Qt::Uninitialized);
    for (qsizetype at = digits.size() - 1; at >= 0; --at, crc >>= 4)
        digits[at] = Digits[crc & 0xF];
    return digits;
}

} // namespace kl::legacy::link
