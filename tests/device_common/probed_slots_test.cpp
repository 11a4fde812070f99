#include "device_common/probed_slots.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kl::device_common {
namespace {

// A slot holding its key, its hash; zero is free.
struct KeySlotRules {
    static bool isFree(quint64 key) { return key == 0; }
    static quint64 hashOf(quint64 key) { return key; }
};
using Keys = ProbedSlots<quint64, KeySlotRules>;

void add(Keys& slots, quint64 key) {
    std::size_t at = slots.homeOf(key);
    while (slots[at] != 0)
        at = slots.after(at);
    slots[at] = key;
}

// Whether `key` lies at its home or after it with no free slot between.
bool found(const Keys& slots, quint64 key) {
    for (std::size_t at = slots.homeOf(key); slots[at] != 0; at = slots.after(at)) {
        if (slots[at] == key)
            return true;
    }
    return false;
}

// Tables four fifths full, many of them with runs that wrap from the last slot round to the
// first, grown to twice and to eight times their slots: each key is found from its new home.
TEST(ProbedSlots, EachKeyIsFoundFromItsHomeAfterAGrowth) {
    std::mt19937_64 draw(108);
    for (int table = 0; table < 400; ++table) {
        for (const std::size_t times : {2u, 8u}) {
            const std::size_t size = std::size_t(64) << (table % 6);
            Keys slots;
            slots.growTo(size);
            std::vector<quint64> keys;
            while (keys.size() < size * 4 / 5) {
                const quint64 key = draw() | 1;
                keys.push_back(key);
                add(slots, key);
            }
            slots.growTo(size * times);
            std::size_t held = 0;
            for (std::size_t at = 0; at < slots.size(); ++at)
                held += slots[at] != 0;
            ASSERT_EQ(held, keys.size()) << "table " << table;
            for (const quint64 key : keys)
                ASSERT_TRUE(found(slots, key)) << "table " << table << " grown " << times;
        }
    }
}

} // namespace
} // namespace kl::device_common
