#include "platform/crc32c.h"

#include <array>

#include <QtEndian>

namespace kl::platform {

namespace {

// Eight tables, so that eight bytes cost eight look-ups and no shift per bit: the first is the
// byte's own remainder, each next one that remainder a byte further on.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables makeTables() {
    // The Castagnoli polynomial, bit-reversed.
    constexpr quint32 Polynomial = 0x82F63B78;
    CrcTables tables{};
    for (quint32 byte = 0; byte < 256; ++byte) {
        quint32 crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (Polynomial & (0u - (crc & 1u)));
        tables[0][byte] = crc;
    }
    for (std::size_t byte = 0; byte < 256; ++byte) {
        for (std::size_t table = 1; table < tables.size(); ++table) {
            const quint32 before = tables[table - 1][byte];
            tables[table][byte] = (before >> 8) ^ tables[0][before & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables Tables = makeTables();

// The tables' way, for a processor without the instruction.
quint32 crc32cByTables(quint32 crc, const char* next, qsizetype left) {
    for (; left >= 8; left -= 8, next += 8) {
        const quint64 word = qFromLittleEndian<quint64>(next) ^ crc;
        crc = Tables[7][word & 0xFF] ^ Tables[6][(word >> 8) & 0xFF] ^
              Tables[5][(word >> 16) & 0xFF] ^ Tables[4][(word >> 24) & 0xFF] ^
              Tables[3][(word >> 32) & 0xFF] ^ Tables[2][(word >> 40) & 0xFF] ^
              Tables[1][(word >> 48) & 0xFF] ^ Tables[0][word >> 56];
    }
    for (; left > 0; --left, ++next)
        crc = (crc >> 8) ^ Tables[0][(crc ^ quint8(*next)) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
// SSE 4.2's crc32 instruction computes this very CRC, eight bytes at a time: every save's bytes
// pass through it, so the check costs a small part of what writing them costs. Four words a
// turn of the loop, the remainder kept 64 bits wide between them, leave the loop's own counting
// a small part of the work.
__attribute__((target("sse4.2"))) quint32 crc32cByInstruction(quint32 crc, const char* next,
                                                              qsizetype left) {
    quint64 wide = crc;
    for (; left >= 32; left -= 32, next += 32) {
        wide = __builtin_ia32_crc32di(wide, qFromUnaligned<quint64>(next));
        wide = __builtin_ia32_crc32di(wide, qFromUnaligned<quint64>(next + 8));
        wide = __builtin_ia32_crc32di(wide, qFromUnaligned<quint64>(next + 16));
        wide = __builtin_ia32_crc32di(wide, qFromUnaligned<quint64>(next + 24));
    }
    crc = quint32(wide);
    for (; left >= 8; left -= 8, next += 8)
        crc = quint32(__builtin_ia32_crc32di(crc, qFromUnaligned<quint64>(next)));
    for (; left > 0; --left, ++next)
        crc = __builtin_ia32_crc32qi(crc, quint8(*next));
    return crc;
}

const bool HasCrcInstruction = __builtin_cpu_supports("sse4.2");
#endif

} // namespace

quint32 crc32c(QByteArrayView bytes, quint32 before) {
#if defined(__x86_64__)
    if (HasCrcInstruction)
        return ~crc32cByInstruction(~before, bytes.data(), bytes.size());
#endif
    return ~crc32cByTables(~before, bytes.data(), bytes.size());
}

} // namespace kl::platform
