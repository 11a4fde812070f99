#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// One handler per legacy command of the catalogue. Handlers that are not built yet report
// themselves as a failure whenever they are asked.
DetailsTable legacyDetailsTable();

} // namespace kl::legacy::commands
