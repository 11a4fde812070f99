#include "device_common/identity_key_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "support/table_growth.h"

namespace kl::device_common {
namespace {

// Keys crowded onto a few first slots (the zero key among them), or onto the last few, whose
// runs wrap round to the first slots, added and taken out in every order: the set answers as a
// plain set of the same keys does after each step, through its growth and through removals
// from the middle of a run of keys that share their first slot.
TEST(IdentityKeySet, AnswersAsAPlainSetThroughCrowdingGrowthAndRemoval) {
    for (const bool onTheLastSlots : {false, true}) {
        SCOPED_TRACE(onTheLastSlots ? "the last slots" : "the first slots");
        // Three first slots at most in a table of any size, and a few keys on each.
        const auto crowded = [onTheLastSlots](quint64 number) {
            const quint64 high = (number % 3) | (number / 3) << 40;
            return IdentityKey{onTheLastSlots ? ~high : high, number % 5};
        };
        std::mt19937_64 draw(97);
        IdentityKeySet set;
        std::set<std::pair<quint64, quint64>> plain;
        for (int step = 0; step < 200'000; ++step) {
            const IdentityKey key = crowded(draw() % 600);
            const bool adding = draw() % 3 != 0;
            if (adding) {
                EXPECT_EQ(set.insert(key), plain.insert({key.high, key.low}).second);
            } else {
                set.remove(key);
                plain.erase({key.high, key.low});
            }
            ASSERT_EQ(set.size(), qsizetype(plain.size())) << step;
            const IdentityKey asked = crowded(draw() % 600);
            ASSERT_EQ(set.contains(asked), plain.count({asked.high, asked.low}) == 1) << step;
        }
        for (const auto& [high, low] : plain)
            EXPECT_TRUE(set.contains({high, low}));
    }
}

// A growth of a table of megabytes never holds the keys twice: the memory the set took at its
// most through the growth is the doubled table's, not that and the table it grew from.
TEST(IdentityKeySet, GrowsWithoutHoldingTheTableItGrowsFrom) {
    IdentityKeySet set;
    const test::TableGrowth growth =
        test::measureTableGrowth([&set](const IdentityKey& key) { set.insert(key); });
    ASSERT_GE(growth.table, 8);
    EXPECT_LE(growth.peak, 2 * growth.table + 1);
    EXPECT_EQ(set.size(), qsizetype(test::KeysAfterGrowth));
    for (quint64 number = 0; number < test::KeysAfterGrowth; number += 997)
        ASSERT_TRUE(set.contains(test::spreadKey(number))) << number;
}

} // namespace
} // namespace kl::device_common
