#pragma once

#include "legacy/commands/details_handler.h"
#include "legacy/link/transfer_bounds.h"

namespace kl::legacy::commands {

class ClockingWriters;

// Whether the current transfer has gone past one of the link's transfer bounds, with `blocks`
// replies and `characters` characters received so far; `why` then names the bound.
bool downloadLimitReached(const legacy::link::ExchangeSession& session, qint64 blocks,
                          qint64 characters, QString& why);

// The Details handlers of the two clocking downloads, "Download Clockings (No clear)" (DLR)
// and "Download Clockings" (DLC). They collect the blocks the clock sends into
// the session's DownloadLines (what follows the last line end waits in DownloadBuffer); at the
// clock's EOT they hand the clockings to `writers` as one block (export with the clock's pending
// record, then archive) and tell the exchange the download's End only once the export holds them;
// the exchange then sends the end transaction ETP, after which a DLC clock clears its clockings.
// From the save of a DLC download until the exchange ends, STOP waits (ClearingSavedBlock): the end
// transaction goes out all the same. A failed archive copy is reported but does not hold the end
// transaction back: the export is the record, and withholding it would export the same clockings
// again at every later download. Every block is exported once: after the save, any reply to the end
// transaction but ACK is a Nack of it (the exchange gives up after its third) and nothing is
// written again. A download that passes one of the bounds above, or whose save fails, is a Refusal
// and ends without the end transaction, so the clock keeps its clockings.
legacy::link::ReplyMeaning blnDetailsDwnReq(state::AppContext& app,
                                            legacy::link::ExchangeSession& session,
                                            ClockingWriters& writers, QString& result,
                                            QByteArray& reply, DetailsDirection direction);
legacy::link::ReplyMeaning blnDetailsDownClr(state::AppContext& app,
                                             legacy::link::ExchangeSession& session,
                                             ClockingWriters& writers, QString& result,
                                             QByteArray& reply, DetailsDirection direction);

} // namespace kl::legacy::commands
