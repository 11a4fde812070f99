#pragma once

#include <QDateTime>

#include "command_run/cancel_token.h"
#include "command_run/command_inputs.h"
#include "command_run/run_reporter.h"
#include "model/clock_record.h"
#include "model/command_code.h"

namespace kl::command_run {

// A clock that used its whole reply time-out on every request would still get an hour per
// second of it: only a clock that never ends its transfer reaches the deadline.
constexpr qint64 DownloadSecondsPerTimeoutSecond = 3'600;

// The moment a download (or template archive) that starts at `start` must end, for a clock
// whose reply time-out is `timeoutSeconds` (below one second counts as one).
QDateTime downloadDeadline(const QDateTime& start, qint32 timeoutSeconds);

// What one command on one clock needs, handed down from the per-clock dispatch to the clock's
// family: the clock as the run found it, the command and what was set for it, when its
// download must end, STOP and where to say what happens. What became of the command, and what it
// learned of the clock, comes back as its CommandOutcome.
struct RunSession {
    RunSession(const model::ClockRecord& clock, qint16 clockIndex, model::CommandCode command,
               CancelToken cancel, RunReporter& reporter, CommandInputs inputs = {});

    // A copy: the settings may be read again while the command waits for the clock.
    const model::ClockRecord clock;
    // The clock's place in the clock table, which names it in the result files.
    const qint16 clockIndex;
    const model::CommandCode command;
    const CommandInputs inputs;
    // When a download of this command must end, whatever the device still serves.
    const QDateTime deadline;
    const CancelToken cancel;
    RunReporter& reporter;

    bool stopped() const { return cancel.stopped(); }
};

} // namespace kl::command_run
