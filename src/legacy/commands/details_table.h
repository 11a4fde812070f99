#pragma once

#include "legacy/commands/details_handler.h"

namespace kl::legacy::commands {

class ClockingWriters;

// One handler per legacy command of the catalogue; the clocking downloads hand what they
// collect to `writers`.
DetailsTable legacyDetailsTable(ClockingWriters& writers);

// The same table with writers that are not wired: every download fails at its save, so no
// clock is ever told to clear clockings that were not written.
DetailsTable legacyDetailsTable();

} // namespace kl::legacy::commands
