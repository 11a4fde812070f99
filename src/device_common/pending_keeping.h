#pragma once

#include <vector>

#include "device_common/pending_record.h"

namespace kl::device_common {

// What a rewrite of a clock's pending record after a whole listing keeps: the identities but
// those the listing did not show whose clock acknowledged a clear more than
// PendingRecord::RetentionDays before after it last met them, and the events of the clock's
// clears that the identities kept, and those met from now on, need.
class PendingKeeping {
public:
    // Of the record `identities` read, met by the download, at `today` (days since 1970).
    PendingKeeping(const PendingIdentities& identities, qint64 today);

    // The identity of `key`, of the identities, is forgotten.
    bool forgets(const PendingIdentities::Key& key) const {
        return !(key.flags & PendingIdentities::ServedFlag) && m_lapsedDays[key.day];
    }
    // The `event`-th event line of the file (from 0) is kept: one of those the load read that
    // is needed, or one added since.
    bool keepsEvent(std::size_t event) const { return event >= m_events.size() || m_events[event]; }
    // Something goes: an identity, or lines that make up more than half the file.
    bool worthRewriting() const { return m_worthRewriting; }

private:
    // The days whose identities are forgotten unless the download met them.
    std::vector<bool> m_lapsedDays;
    std::vector<bool> m_events;
    bool m_worthRewriting = false;
};

} // namespace kl::device_common
