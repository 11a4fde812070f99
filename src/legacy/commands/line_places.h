#pragma once

#include <unordered_map>
#include <utility>

#include "device_common/probed_slots.h"
#include "device_common/record_identity.h"

namespace kl::legacy::commands {

// The most equal lines of one clocking a clock holds: a reader may record each badge twice or
// three times, and the clock's own writer writes every copy. Up to this place a line is one of
// the clock's own, brought by the reply that sent it; past it, the clock is sending a line more
// often than it records one, going round what it sent.
constexpr quint32 EqualLinesAClockHolds = 3;

// Counts the equal lines of one download, over all its batches. Each line is kept as 96 bits of
// its key, not as its text, in an open-addressed table kept at most four fifths full (as
// IdentityKeySet is, for the same reason): a million lines take a few tens of megabytes, and
// counting one is a look-up of a few steps.
class LinePlaces {
public:
    // The place of the line whose key is `key` among the equal lines of the download so far,
    // itself counted: 1 for a line the download did not send before.
    quint32 placeOf(const device_common::IdentityKey& key);
    // The same for the download's line number `line`, with how many lines before it the
    // previous of its equals came in `since` where the line is past the clock's own equal
    // lines (0 up to them).
    quint32 placeOf(const device_common::IdentityKey& key, quint32 line, quint32& since);
    // Starts reading the slot of `key` into the processor's cache, for a placeOf to come: the
    // table spans megabytes, and a slot read cold costs more than the rest of a placing.
    void prefetch(const device_common::IdentityKey& key) const {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[m_slots.homeOf(key.high)]);
    }

private:
    // A slot whose count is 0 is free.
    struct Slot {
        quint64 high = 0;
        quint32 low = 0;
        quint32 count = 0;
    };
    struct SlotRules {
        static bool isFree(const Slot& slot) { return slot.count == 0; }
        // The key is a hash already: its first half picks the first slot looked at.
        static quint64 hashOf(const Slot& slot) { return slot.high; }
    };
    Slot& slotOf(quint64 high, quint32 low);
    void grow();

    // The 96 bits of a line's key.
    using Key = std::pair<quint64, quint32>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return key.first; }
    };

    device_common::ProbedSlots<Slot, SlotRules> m_slots;
    qsizetype m_used = 0;
    // The line number of the last of each line's equals, kept only from the clock's own last
    // equal line on, where copies are told apart by how far behind they come: kept in every slot
    // it would take the table of a million lines from 16 bytes a slot to 24.
    std::unordered_map<Key, quint32, KeyHash> m_lastLines;
};

} // namespace kl::legacy::commands
