#pragma once

#include "legacy/link/archive_place.h"
#include "legacy/link/incoming_transfer.h"
#include "legacy/link/reply_reading.h"

namespace kl::legacy::link {

// What the link hands every reply a clock sends: the command set's handlers, which read the
// reply and say what it means.
class ReplyHandlers {
public:
    virtual ~ReplyHandlers() = default;

    // What the handler of `reply` made of it, its text made the line shown for it: "Clock #
    // <clockLabel> - " and the handler's text; empty when the handler has nothing to show of it
    // yet, or when no handler took it (the failure is reported by then). The handlers of a
    // transfer move `transfer` on, and those of the template archive `archive`.
    virtual ReplyReading readReply(const ReplyInHand& reply, IncomingTransfer& transfer,
                                   ArchivePlace& archive) = 0;
};

} // namespace kl::legacy::link
