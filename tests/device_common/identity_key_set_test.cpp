#include "device_common/identity_key_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

#include "support/peak_memory.h"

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

// A key of its own for each number, spread over the slots as a download's keys are.
IdentityKey spreadKey(quint64 number) {
    quint64 mixed = (number + 1) * 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 31)) * 0xBF58476D1CE4E5B9ull;
    return {mixed ^ (mixed >> 29), number};
}

// A growth of a table of megabytes never holds the keys twice: the memory the set took at its
// most through the growth is the doubled table's, not that and the table it grew from.
TEST(IdentityKeySet, GrowsWithoutHoldingTheTableItGrowsFrom) {
    ASSERT_TRUE(kl::test::resetPeak());
    const qint64 before = kl::test::peakMiB();
    IdentityKeySet set;
    constexpr quint64 Filled = 800'000;
    for (quint64 number = 0; number < Filled; ++number)
        set.insert(spreadKey(number));
    ASSERT_TRUE(kl::test::resetPeak());
    const qint64 table = kl::test::peakMiB() - before;
    ASSERT_GE(table, 8);
    // A quarter more keys, past four fifths of the table's slots.
    for (quint64 number = Filled; number < Filled * 5 / 4; ++number)
        set.insert(spreadKey(number));
    EXPECT_LE(kl::test::peakMiB() - before, 2 * table + 1);
    EXPECT_EQ(set.size(), qsizetype(Filled * 5 / 4));
    for (quint64 number = 0; number < Filled * 5 / 4; number += 997)
        ASSERT_TRUE(set.contains(spreadKey(number))) << number;
}

} // namespace
} // namespace kl::device_common
