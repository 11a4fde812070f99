#pragma once

#include <cstddef>

#include "device_common/probed_slots.h"
#include "device_common/record_identity.h"

namespace kl::device_common {

// A set of identity keys, as a download keeps what it met: the keys themselves in an
// open-addressed table, sixteen bytes a slot and at most four fifths full. A look-up or an
// insertion compares a few slots, where a general hash set spends a hundred instructions and
// an allocation now and then on each of a backlog's records.
class IdentityKeySet {
public:
    bool contains(const IdentityKey& key) const {
        if (isFree(key))
            return m_holdsZero;
        return !m_slots.empty() && !isFree(m_slots[slotOf(key)]);
    }
    // Adds `key`; false when the set holds it already.
    bool insert(const IdentityKey& key) {
        if (isFree(key))
            return insertZero();
        reserve(1);
        IdentityKey& slot = m_slots[slotOf(key)];
        if (!isFree(slot))
            return false;
        slot = key;
        ++m_size;
        return true;
    }
    void remove(const IdentityKey& key);
    // Starts reading the first slot of `key` into the processor's cache, for a look-up to come:
    // the table spans megabytes, and a slot read cold costs more than the rest of a look-up.
    void prefetch(const IdentityKey& key) const {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[homeOf(key)]);
    }
    // Makes room for `count` keys more, so that adding them moves none.
    void reserve(qsizetype count) {
        if (std::size_t(m_size + count) * 5 > m_slots.size() * 4)
            grow(std::size_t(m_size + count));
    }
    qsizetype size() const { return m_size; }

private:
    // A free slot holds the zero key, so the zero key itself is held apart.
    static bool isFree(const IdentityKey& key) { return key.high == 0 && key.low == 0; }
    struct SlotRules {
        static bool isFree(const IdentityKey& key) { return IdentityKeySet::isFree(key); }
        static quint64 hashOf(const IdentityKey& key) { return key.high; }
    };
    std::size_t homeOf(const IdentityKey& key) const { return m_slots.homeOf(key.high); }
    std::size_t after(std::size_t slot) const { return m_slots.after(slot); }
    // The slot holding `key`, or the free slot where its search ends; the table has one.
    std::size_t slotOf(const IdentityKey& key) const {
        std::size_t slot = homeOf(key);
        while (!isFree(m_slots[slot]) && !(m_slots[slot] == key))
            slot = after(slot);
        return slot;
    }
    bool insertZero();
    // Moves the keys to a table with room for `count` of them.
    void grow(std::size_t count);

    ProbedSlots<IdentityKey, SlotRules> m_slots;
    qsizetype m_size = 0;
    bool m_holdsZero = false;
};

} // namespace kl::device_common
