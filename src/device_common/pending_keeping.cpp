#include "device_common/pending_keeping.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kl::device_common {

namespace {

// The pending record's days, 16 bits each.
constexpr std::size_t DayCount = std::size_t(std::numeric_limits<quint16>::max()) + 1;

// Whether the identities last saved or met on a day are due to be forgotten at `today`, once a
// whole listing left them out: their clock acknowledged a clear after they were met and served
// nothing that clear took again, and a whole listing of an earlier day than today, recorded by an
// earlier download, came more than RetentionDays after that clear. So two listings on two
// days, each more than RetentionDays after the clear by the clock of its own download, leave
// the identity out: one download whose clock is ahead cannot forget it alone. Worked out once
// for each day of the record.
class LapsedDays {
public:
    LapsedDays(const ClearHistory& clears, qint64 today)
        : m_clears(clears), m_listed(clears.listedBefore(today)), m_lapsed(DayCount, Unknown) {}

    bool operator()(quint16 day) {
        if (!m_listed)
            return false;
        qint8& lapsed = m_lapsed[day];
        if (lapsed == Unknown) {
            const std::optional<qint64> from = m_clears.countsFrom(day);
            lapsed = from && *m_listed - *from > PendingRecord::RetentionDays;
        }
        return lapsed;
    }

private:
    static constexpr qint8 Unknown = -1;
    const ClearHistory& m_clears;
    const std::optional<qint64> m_listed;
    std::vector<qint8> m_lapsed;
};

} // namespace

PendingKeeping::PendingKeeping(const PendingIdentities& identities, qint64 today)
    : m_lapsedDays(DayCount) {
    const PendingIdentities::KeyTable& loaded = identities.m_identities;
    // The days of the identities the download did not meet, in one pass over the table that
    // does no more for a slot: whether an identity is forgotten follows from its day alone.
    std::vector<quint8> unmetDays(DayCount);
    for (qsizetype slot = 0; slot < loaded.slotCount(); ++slot) {
        const PendingIdentities::Key& key = loaded.at(slot);
        unmetDays[key.day] |=
            quint8(!key.isEmpty() && !(key.flags & PendingIdentities::ServedFlag));
    }
    LapsedDays lapsed(identities.m_clears, today);
    // The days of the identities kept, and today's, the day of those the download met.
    std::vector<bool> keptDays(DayCount);
    keptDays[std::size_t(std::clamp<qint64>(today, 0, DayCount - 1))] = true;
    bool forgets = false;
    for (std::size_t day = 0; day < DayCount; ++day) {
        if (!unmetDays[day])
            continue;
        const bool forgotten = lapsed(quint16(day));
        m_lapsedDays[day] = forgotten;
        forgets = forgets || forgotten;
        if (!forgotten)
            keptDays[day] = true;
    }
    m_events = identities.m_clears.needed(keptDays);
    const qsizetype keptEvents = std::count(m_events.begin(), m_events.end(), true);
    const qsizetype leftLines = identities.m_renewedLines + identities.m_clears.size() - keptEvents;
    m_worthRewriting = forgets || leftLines > loaded.size() + keptEvents;
}

} // namespace kl::device_common
