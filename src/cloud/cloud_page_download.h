#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Command 24, "Download Clockings from Cloud": page by page, the unprocessed clockings are
// saved through the clocking sink (TransactionsFromCloud.txt, the export files and the clock's
// pending record, as one unit), then acknowledged in batches of CloudBatchSize, until the
// service lists none. A save stands whatever the acknowledgement's answer: the echo is matched
// by TimeStampID, and the clockings it does not confirm are acknowledged by the next download
// without being written again. False, with a note where the service did not say why, when a
// request, the reading of a reply or the save fails, when an acknowledgement is not confirmed
// whole, when STOP is set between pages or abandons a list request ("Stopped"), when the
// service serves again what this run saved, serves more than it reported, or reaches the
// sink's ceiling.
bool runDownloadClockingsFromCloud(CloudCall& call);

} // namespace kl::cloud
