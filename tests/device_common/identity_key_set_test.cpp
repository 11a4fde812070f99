#include "device_common/identity_key_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace kl::device_common {
namespace {

// Keys crowded onto a few first slots, the zero key among them, added and taken out in every
// order: the set answers as a plain set of the same keys does after each step, through its
// growth and through removals from the middle of a run of keys that share their first slot.
TEST(IdentityKeySet, AnswersAsAPlainSetThroughCrowdingGrowthAndRemoval) {
    std::mt19937_64 draw(97);
    IdentityKeySet set;
    std::set<std::pair<quint64, quint64>> plain;
    for (int step = 0; step < 200'000; ++step) {
        // Three first slots at most in a table of any size, and a few keys on each.
        const quint64 number = draw() % 600;
        const IdentityKey key{(number % 3) | (number / 3) << 40, number % 5};
        const bool adding = draw() % 3 != 0;
        if (adding) {
            EXPECT_EQ(set.insert(key), plain.insert({key.high, key.low}).second);
        } else {
            set.remove(key);
            plain.erase({key.high, key.low});
        }
        ASSERT_EQ(set.size(), qsizetype(plain.size())) << step;
        const quint64 probe = draw() % 600;
        const IdentityKey asked{(probe % 3) | (probe / 3) << 40, probe % 5};
        ASSERT_EQ(set.contains(asked), plain.count({asked.high, asked.low}) == 1) << step;
    }
    for (const auto& [high, low] : plain)
        EXPECT_TRUE(set.contains({high, low}));
}

} // namespace
} // namespace kl::device_common
