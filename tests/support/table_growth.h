#pragma once

#include <QtGlobal>

#include "device_common/record_identity.h"
#include "support/peak_memory.h"

namespace kl::test {

// The key numbered `number`, one of its own, spread over a table's slots as a download's keys
// are.
inline device_common::IdentityKey spreadKey(quint64 number) {
    quint64 mixed = (number + 1) * 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 31)) * 0xBF58476D1CE4E5B9ull;
    return {mixed ^ (mixed >> 29), number};
}

// The keys a key table is filled with first, and those it holds once it has grown: a quarter
// more, past four fifths of its slots.
constexpr quint64 KeysBeforeGrowth = 800'000;
constexpr quint64 KeysAfterGrowth = KeysBeforeGrowth * 5 / 4;

// The memory, in MiB, that a key table took with its first keys in it (`table`) and at its
// most as it grew to take the rest (`peak`); -1 when the system does not say.
struct TableGrowth {
    qint64 table = -1;
    qint64 peak = -1;
};

// Adds the numbered keys to an empty table, by `add(key)`, and measures its growth.
template <typename Add> TableGrowth measureTableGrowth(Add add) {
    TableGrowth growth;
    if (!resetPeak())
        return growth;
    const qint64 before = peakMiB();
    for (quint64 number = 0; number < KeysBeforeGrowth; ++number)
        add(spreadKey(number));
    if (!resetPeak())
        return growth;
    growth.table = peakMiB() - before;
    for (quint64 number = KeysBeforeGrowth; number < KeysAfterGrowth; ++number)
        add(spreadKey(number));
    growth.peak = peakMiB() - before;
    return growth;
}

} // namespace kl::test
