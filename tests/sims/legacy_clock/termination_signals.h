#pragma once

namespace kl::sims::legacy_clock {

// Makes SIGTERM and SIGINT end the application's event loop instead of the process, so that
// the tty is closed properly (its lock file removed) and the frame log is complete.
// Call once, after the QCoreApplication exists. Returns a descriptor that becomes readable
// when such a signal came, for a loop of its own that serves without the event loop (-1 when
// none could be made: the signals then end the process as usual).
int quitOnTerminationSignals();

} // namespace kl::sims::legacy_clock
