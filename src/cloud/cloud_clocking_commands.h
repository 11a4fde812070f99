#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Command 7, "Download Clockings": the clocking list of either version, saved through the
// clocking sink (export, archive copies and the clock's pending record, as one unit) and only
// then acknowledged. Clockings saved by an earlier download that the list names again are
// acknowledged, not written again. True unless the list request failed, its reply could not
// be read, or the service's echo did not confirm every clocking (they stay saved); a failed
// save acknowledges nothing.
bool runDownloadClockings(CloudCall& call);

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

// Command 21, "Upload Clockings to Cloud": the queue files, claimed one after the other into
// the work file, are posted in batches of CloudBatchSize; each batch the service stored and
// echoed whole is removed from the work file. True with "Upload Complete" once the queue is
// empty; false, the unsent lines kept, when a post fails, the echo differs, the work file
// cannot be read or rewritten, or STOP is set between batches.
bool runUploadClockingsToCloud(CloudCall& call);

} // namespace kl::cloud
