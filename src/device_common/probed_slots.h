#pragma once

#include <cstddef>
#include <vector>

#include <QtGlobal>

#include "platform/populated_pages.h"

namespace kl::device_common {

// The slots of an open-addressed table whose keys are hashes already, searched by linear
// probing: the low bits of a key's hash pick its home, its first slot, and each key lies at its
// home or after it with no free slot between. The slots are a power of two, a free one all
// zero bytes; `Rules` tells a free slot (`isFree`) and the hash of a held one (`hashOf`).
template <typename Slot, typename Rules> class ProbedSlots {
public:
    std::size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    Slot& operator[](std::size_t at) { return m_slots[at]; }
    const Slot& operator[](std::size_t at) const { return m_slots[at]; }
    std::size_t homeOf(quint64 hash) const { return std::size_t(hash) & (m_slots.size() - 1); }
    std::size_t after(std::size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    // Grows to `size` slots, a power of two times those held, each key moved to its place among
    // them in the pages it is in: the table is never held twice.
    void growTo(std::size_t size);

private:
    void place(const Slot& slot) {
        std::size_t at = homeOf(Rules::hashOf(slot));
        while (!Rules::isFree(m_slots[at]))
            at = after(at);
        m_slots[at] = slot;
    }

    platform::PopulatedPages<Slot> m_slots;
};

// Each key, taken in the order of the slots, leaves its slot and is placed again from its new
// home. A key's home among the larger number of slots is its old home, or that plus a multiple
// of the old number, where only keys placed again lie; either way its search ends at the slot
// it has just left at the latest, so that no key placed again is ever placed past one still to
// come, whose leaving would open a gap in its search. The keys of the run that wraps from the
// last slot round to the first are set apart before all others, as the search of a key placed
// near the end of the larger table wraps onto those first slots.
template <typename Slot, typename Rules> void ProbedSlots<Slot, Rules>::growTo(std::size_t size) {
    const std::size_t held = m_slots.size();
    if (held == 0) {
        m_slots.growTo(size);
        return;
    }
    std::size_t firstFree = 0;
    while (!Rules::isFree(m_slots[firstFree]))
        ++firstFree;
    std::vector<Slot> wrapped(&m_slots[0], &m_slots[0] + firstFree);
    for (std::size_t at = 0; at < firstFree; ++at)
        m_slots[at] = {};
    m_slots.growTo(size);
    for (std::size_t at = firstFree + 1; at < held; ++at) {
        if (Rules::isFree(m_slots[at]))
            continue;
        const Slot slot = m_slots[at];
        m_slots[at] = {};
        place(slot);
    }
    for (const Slot& slot : wrapped)
        place(slot);
}

} // namespace kl::device_common
