#include "legacy/link/crc16.h"

#include "legacy/link/crc_tables.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

quint16 slicedCrc16(const uchar* next, qsizetype left, quint16 crc) {
    const std::array<ByteTable, 8>& sliced = slicedCrc16Tables();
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

#if defined(__x86_64__)

// The checksum is the message's remainder modulo the polynomial P = x^16 + x^15 + x^2 + 1, with
// the bits of each byte taken lowest first. A remainder modulo P * x^16 (a 32-bit polynomial)
// keeps the one modulo P, so the message can be folded 16 bytes at a time with carry-less
// multiplications by x^n modulo P * x^16, as for the 32-bit checksums, and what is left summed
// up by the tables.
constexpr quint64 FoldingPolynomial = (quint64(1) << 32) | 0x80050000;

constexpr quint64 xToThePowerModulo(int power) {
    quint64 remainder = 1;
    for (int step = 0; step < power; ++step) {
        remainder <<= 1;
        if (remainder >> 32)
            remainder ^= FoldingPolynomial;
    }
    return remainder;
}

constexpr quint64 reflected(quint64 value) {
    quint64 mirrored = 0;
    for (int bit = 0; bit < 64; ++bit, value >>= 1)
        mirrored = mirrored << 1 | (value & 1);
    return mirrored;
}

// x^power modulo P * x^16 in the bit order the multiplication takes: mirrored, one place on.
constexpr quint64 foldingFactor(int power) {
    return reflected(xToThePowerModulo(power) << 32) << 1;
}

// The first 8 bytes of a block are carried 128 + 32 bits on, the last 8 128 - 32.
constexpr quint64 FirstHalfFactor = foldingFactor(128 + 32);
constexpr quint64 SecondHalfFactor = foldingFactor(128 - 32);

constexpr qsizetype FoldedBlock = 16;
// Shorter texts gain nothing from folding.
constexpr qsizetype FoldedAtLeast = 2 * FoldedBlock;

__attribute__((target("pclmul"))) quint16 foldedCrc16(const uchar* next, qsizetype left,
                                                      quint16 crc) {
    const __m128i factors = _mm_set_epi64x(qint64(SecondHalfFactor), qint64(FirstHalfFactor));
    // The checksum so far stands for the first two bytes' bits.
    __m128i folded = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(next)),
                                   _mm_cvtsi32_si128(crc));
    for (next += FoldedBlock, left -= FoldedBlock; left >= FoldedBlock;
         next += FoldedBlock, left -= FoldedBlock) {
        const __m128i first = _mm_clmulepi64_si128(folded, factors, 0x00);
        const __m128i second = _mm_clmulepi64_si128(folded, factors, 0x11);
        folded = _mm_xor_si128(_mm_xor_si128(first, second),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(next)));
    }
    alignas(FoldedBlock) uchar rest[FoldedBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), folded);
    return slicedCrc16(next, left, slicedCrc16(rest, FoldedBlock, 0));
}

bool canFold() {
    static const bool available = __builtin_cpu_supports("pclmul");
    return available;
}

#endif

} // namespace

// A download checks every reply, a thousand characters each, as fast as they arrive: folded
// where the processor multiplies without carries, else by the tables eight bytes a step.
quint16 crc16Modbus(QByteArrayView bytes, quint16 crc) {
    const auto* next = reinterpret_cast<const uchar*>(bytes.data());
#if defined(__x86_64__)
    if (bytes.size() >= FoldedAtLeast && canFold())
        return foldedCrc16(next, bytes.size(), crc);
#endif
    return slicedCrc16(next, bytes.size(), crc);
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
