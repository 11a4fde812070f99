#include "legacy/commands/line_places.h"

namespace kl::legacy::commands {

namespace {

constexpr std::size_t FirstSlots = 1024;

} // namespace

// The slot of the key `high` and `low`, its count 0 when no line of it came yet.
inline LinePlaces::Slot& LinePlaces::slotOf(quint64 high, quint32 low) {
    for (std::size_t at = m_slots.homeOf(high);; at = m_slots.after(at)) {
        Slot& slot = m_slots[at];
        if (slot.count == 0) {
            slot.high = high;
            slot.low = low;
            return slot;
        }
        if (slot.high == high && slot.low == low)
            return slot;
    }
}

quint32 LinePlaces::placeOf(const device_common::IdentityKey& key) {
    quint32 since = 0;
    return placeOf(key, 0, since);
}

quint32 LinePlaces::placeOf(const device_common::IdentityKey& key, quint32 line, quint32& since) {
    if (5 * (m_used + 1) > 4 * qsizetype(m_slots.size()))
        grow();
    Slot& slot = slotOf(key.high, quint32(key.low));
    if (slot.count == 0)
        ++m_used;
    const quint32 place = ++slot.count;
    since = 0;
    if (place >= EqualLinesAClockHolds) {
        quint32& last = m_lastLines[{key.high, quint32(key.low)}];
        if (place > EqualLinesAClockHolds)
            since = line - last;
        last = line;
    }
    return place;
}

// Twice the slots, each counted line moved to its place among them.
void LinePlaces::grow() {
    m_slots.growTo(m_slots.empty() ? FirstSlots : 2 * m_slots.size());
}

} // namespace kl::legacy::commands
