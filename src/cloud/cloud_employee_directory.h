#pragma once

#include "cloud/cloud_call.h"

namespace kl::cloud {

// Reads every employee of the cloud, page by page, into call.tables.CloudEmployeeTable. True
// when the last page (one of fewer employees than the page size the service names) was read.
// False when a request brings no answer (the result text then becomes its reason), an answer
// is not status 200, lacks its paging headers or is no JSON, the page size is below 1, a page
// repeats the one before, or STOP is set between pages; the employees read so far stay.
bool blnAPIvV2GetEmployees(CloudCall& call);

} // namespace kl::cloud
