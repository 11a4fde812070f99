#pragma once

#include "model/run_flags.h"

namespace kl::command_run {

// STOP as the work on a clock sees it. The person (or a signal) asks for STOP at any moment; a
// clock's work ends at its next step or within the wait under way, a clear of saved records
// included: the save comes first and reads no STOP, so what a clear STOP breaks off is in the
// pending record and the next download meets it again. Code below the comms engine and the
// windows reads STOP through a token alone: a command on a clock through its session's, what
// works without a session (the legacy link's waits, the cloud service's requests outside a
// clock's command) through one its owner built from the same flags.
class CancelToken {
public:
    explicit CancelToken(model::RunFlags& flags) : m_flags(&flags) {}

    // STOP was asked for: the work ends now.
    bool stopped() const { return m_flags->StopRequested; }

private:
    model::RunFlags* m_flags;
};

} // namespace kl::command_run
