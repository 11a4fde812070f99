#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Command 21, "Upload Clockings to Cloud": the queue files, claimed one after the other into
// the work file, are posted in batches of CloudBatchSize; each batch the service stored and
// echoed whole is removed from the work file. True with "Upload Complete" once the queue is
// empty; false, the unsent lines kept, when a post fails, the echo differs, the work file
// cannot be read or rewritten, or STOP is set between batches.
bool runUploadClockingsToCloud(CloudCall& call);

} // namespace kl::cloud
