// The check of every journal record is the standard CRC-32C, which any other tool can verify:
// the answers the standard's own examples give, for inputs shorter and longer than the eight
// bytes it takes at once, and for an input that ends in the middle of them.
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

} // namespace
} // namespace kl::platform
