#pragma once

#include "model/run_flags.h"

namespace kl::command_run {

// STOP as the work on a clock sees it. The person asks for STOP at any moment; a clock's work
// ends at its next step or wait, but never between a block's save and its clear: a block saved
// and left on the device would come down again. Code below the comms engine and the windows
// reads STOP through a token alone: a command on a clock through its session's, what works
// without a session (the legacy link's waits, the cloud service's requests outside a clock's
// command) through one its owner built from the same flags. Every token on those flags sees
// every hold.
class CancelToken {
public:
    explicit CancelToken(model::RunFlags& flags) : m_flags(&flags) {}

    // STOP was asked for and no hold keeps it off: the work ends now.
    bool stopped() const { return m_flags->StopRequested && !m_flags->ClearingSavedBlock; }

    // Holds STOP off for its lifetime: while the clear or acknowledgement of a saved block is
    // on its way.
    class Hold {
    public:
        explicit Hold(const CancelToken& token)
            : m_flags(*token.m_flags), m_before(m_flags.ClearingSavedBlock) {
            m_flags.ClearingSavedBlock = true;
        }
        ~Hold() { m_flags.ClearingSavedBlock = m_before; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        model::RunFlags& m_flags;
        bool m_before;
    };

private:
    model::RunFlags* m_flags;
};

} // namespace kl::command_run
