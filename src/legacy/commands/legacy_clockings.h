#pragma once

#include <QString>

#include "model/command_outcome.h"

namespace kl::device_common {
class ClockingStore;
}
namespace kl::command_run {
struct RunSession;
}
namespace kl::legacy::link {
class LegacyExchange;
struct CatalogueRow;
struct CommandInHand;
} // namespace kl::legacy::link

namespace kl::legacy::commands {

// A legacy command as it goes to one clock: its catalogue row, the command in hand and the
// frame's address texts.
struct LegacyRequest {
    const legacy::link::CatalogueRow& row;
    const legacy::link::CommandInHand& command;
    QString siteText;
    QString clockText;
};

// A legacy clock's clocking download, "Download Clockings" (DLC) when `clears`, else "Download
// Clockings (No clear)" (DLR), through the one download driver: the exchange hands over the
// lines of the clock's blocks a batch at a time (LegacyExchange::nextBatch), which the driver
// saves with the clock's pending record as they come, all but the lines that repeat one the
// download sent before, which are saved only after the clock's EOT ended the download; only
// once its last batch is saved does the end transaction ETP go, after which a DLC clock lets
// them go.
// What the exchange said of the command, with what became of the save. The progress lines,
// under the run's clock label, go to the session's reporter.
// The session's deadline ends the download at the exchange's next reply, as the driver's
// ceilings are checked only between batches.
model::CommandOutcome downloadLegacyClockings(device_common::ClockingStore& clockings,
                                              const command_run::RunSession& session,
                                              legacy::link::LegacyExchange& exchange,
                                              const LegacyRequest& request, bool clears);

} // namespace kl::legacy::commands
