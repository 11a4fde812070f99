/*
 * Builds a command's run session, fixing its download deadline from the clock's reply time-out at
 * the moment the session is made.
 */
#include "command_run/run_session.h"

#include <algorithm>

#include "platform/clock.h"

namespace kl::command_run {

QDateTime downloadDeadline(const QDateTime& start, qint32 timeoutSeconds) {
    // A time-out of 0 or below counts as 1, giving 3,600 seconds; 30 gives 108,000 seconds (30
    // hours). The value is widened to 64 bits before the multiplication.
    return start.addSecs(std::max<qint64>(1, timeoutSeconds) * DownloadSecondsPerTimeoutSecond);
}

// The deadline counts from when the session is built, not from when the command later starts.
RunSession::RunSession(const model::ClockRecord& clock, qint16 clockIndex,
                       model::CommandCode command, CancelToken cancel, RunReporter& reporter,
                       CommandInputs inputs)
    : clock(clock), clockIndex(clockIndex), command(command), inputs(std::move(inputs)),
      deadline(downloadDeadline(platform::Clock::nowUtc(), clock.TimeoutSeconds)), cancel(cancel),
      reporter(reporter) {}

} // namespace kl::command_run
