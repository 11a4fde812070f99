#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

class ClockingWriters;

// The Details handlers of the two clocking downloads, "Download Clockings (No clear)" (DLR)
// and "Download Clockings" (DLC). They collect the blocks the clock sends into
// DownloadBuffer; at the clock's EOT they hand the clockings to `writers` (export, then
// archive) and only when both succeed let the exchange send the end transaction ETP, after
// which a DLC clock clears its clockings. Every block is exported once: a clock that answers
// the end transaction with another EOT gets the end transaction again (the exchange gives up
// after its third) but its clockings are not written a second time.
bool blnDetailsDwnReq(app::AppContext& app, ClockingWriters& writers, QString& result,
                      QByteArray& reply, DetailsDirection direction);
bool blnDetailsDownClr(app::AppContext& app, ClockingWriters& writers, QString& result,
                       QByteArray& reply, DetailsDirection direction);

} // namespace kl::legacy::commands
