#include "device_common/identity_key_set.h"

#include <algorithm>
#include <bit>

namespace kl::device_common {

bool IdentityKeySet::insertZero() {
    const bool added = !m_holdsZero;
    m_holdsZero = true;
    m_size += added;
    return added;
}

void IdentityKeySet::remove(const IdentityKey& key) {
    if (isFree(key)) {
        m_size -= m_holdsZero;
        m_holdsZero = false;
        return;
    }
    if (m_slots.empty())
        return;
    std::size_t hole = slotOf(key);
    if (isFree(m_slots[hole]))
        return;
    // The keys after the hole whose search passes it move back into it, so that every key is
    // still found before the first free slot from its home.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t next = after(hole); !isFree(m_slots[next]); next = after(next)) {
        if (((next - homeOf(m_slots[next])) & mask) >= ((next - hole) & mask)) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = {};
    --m_size;
}

void IdentityKeySet::grow(std::size_t count) {
    // A quarter more slots than keys at the least. A search still reads neighbouring slots only
    // (some thirteen for a new key when the table is fullest), and the table takes half the
    // pages it took kept half full: a download pays more for each page's fault than for the
    // longer search.
    m_slots.growTo(std::bit_ceil(std::max<std::size_t>(16, (count * 5 + 3) / 4)));
}

} // namespace kl::device_common
