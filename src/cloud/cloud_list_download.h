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

} // namespace kl::cloud
