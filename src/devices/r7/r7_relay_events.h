#pragma once

#include <vector>

#include "device_common/clock_list_builders.h"
#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// Replaces the clock's relay schedule: DELETE /API/RelayEvents, then the events in pages to
// /API/RelayEvents as {"RelayEvents": [{"EventID", "TimeLocal", "Type", "Sun" ... "Sat",
// and "Activation_Period" (a number) for type "M" or "Active" for any other}, ...]}, each
// page's array from element 0.
// The page size is the delete reply's "X-Page-Size" when that is a number from 1 to 50, else
// PaginationSize, so the events just cleared always go back. Each page answered 200 shows
// "Uploaded <sent> of <count> Relay Events"; a refused or unanswered page shows its reason and
// the later pages still go. True, with "Upload Relay Events OK", only when every page was
// answered 200 with a JSON object; false with the first reason otherwise. Nothing is posted
// when the delete is refused, unanswered or answered with a body that is no JSON object (false
// with the reason); an unusable PaginationSize is refused before the delete, so the clock keeps
// its schedule. STOP does not cut the schedule short.
bool blnR7UploadRelayEvents(R7Call& call,
                            const std::vector<device_common::RelayEventRecord>& events);

} // namespace kl::devices::r7
