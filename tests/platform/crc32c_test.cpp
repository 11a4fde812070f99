// The check of every journal record is the standard CRC-32C, which any other tool can verify:
// the answers the standard's own examples give, for inputs shorter and longer than the eight
// bytes it takes at once, and for an input that ends in the middle of them; and the same answer
// as the CRC's definition, a bit at a time, for every length and alignment the faster ways split
// in their own ways.
#include "platform/crc32c.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace kl::platform {
namespace {

TEST(Crc32c, GivesTheStandardsAnswers) {
    QByteArray ascending(32, '\0');
    for (int i = 0; i < ascending.size(); ++i)
        ascending[i] = char(i);
    const struct {
        const char* name;
        QByteArray bytes;
        quint32 crc;
    } cases[] = {
        {"nothing", QByteArray(), 0x00000000},
        {"the digits 1 to 9", "123456789", 0xE3069283},
        {"32 zero bytes", QByteArray(32, '\0'), 0x8A9136AA},
        {"32 bytes of all ones", QByteArray(32, '\xFF'), 0x62A8AB43},
        {"the bytes 0 to 31", ascending, 0x46DD794E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crc32c(c.bytes), c.crc);
        // Taken a part at a time, split anywhere.
        for (qsizetype split = 0; split <= c.bytes.size(); ++split)
            EXPECT_EQ(crc32c(c.bytes.sliced(split), crc32c(c.bytes.first(split))), c.crc);
    }
}

// The CRC-32C by its definition: the reflected Castagnoli polynomial, a bit at a time.
quint32 crc32cBitByBit(QByteArrayView bytes) {
    quint32 crc = ~0u;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0x82F63B78 & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(Crc32c, AgreesWithItsDefinitionAtEveryLengthAndAlignment) {
    QByteArray bytes(300, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = char(state >> 24);
    }
    for (qsizetype start = 0; start < 8; ++start) {
        for (qsizetype length = 0; start + length <= bytes.size(); ++length) {
            const QByteArrayView piece = QByteArrayView(bytes).sliced(start, length);
            ASSERT_EQ(crc32c(piece), crc32cBitByBit(piece))
                << "from byte " << start << ", " << length << " bytes";
        }
    }
}

} // namespace
} // namespace kl::platform
