#pragma once

namespace kl::sims::legacy_clock {

// Makes SIGTERM and SIGINT end the application's event loop instead of the process, so that
// the tty is closed properly (its lock file removed) and the frame log is complete.
// Call once, after the QCoreApplication exists.
void quitOnTerminationSignals();

} // namespace kl::sims::legacy_clock
