#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

// One handler per legacy command of the catalogue.
DetailsTable legacyDetailsTable();

} // namespace kl::legacy::commands
