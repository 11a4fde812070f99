#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Command 7, "Download Clockings": the clocking list of either version, saved through the
// export and archive writers as one unit and only then acknowledged. True unless the list
// request failed or its reply could not be read; a failed save acknowledges nothing.
bool runDownloadClockings(CloudCall& call);

// Command 24, "Download Clockings from Cloud": page by page, the unprocessed clockings are
// written to TransactionsFromCloud.txt and the export files as one unit, then every one of
// them is acknowledged in batches of CloudBatchSize, until the service lists none. Of a page,
// only the batches the service took stay written. False, with a note where the service did
// not say why, when a request, the reading of a reply, the save or an acknowledgement fails,
// when STOP is set between pages or abandons a request ("Stopped"), and when the service lists
// a clocking again that this run already acknowledged.
bool runDownloadClockingsFromCloud(CloudCall& call);

// Command 21, "Upload Clockings to Cloud": the queue files, claimed one after the other into
// the work file, are posted in batches of CloudBatchSize; each batch the service stored and
// echoed whole is removed from the work file. True with "Upload Complete" once the queue is
// empty; false, the unsent lines kept, when a post fails, the echo differs, the work file
// cannot be read or rewritten, or STOP is set between batches.
bool runUploadClockingsToCloud(CloudCall& call);

} // namespace kl::cloud
