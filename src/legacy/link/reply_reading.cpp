/*
 * Folds one reply's verdict into a command's outcome.
 */
#include "legacy/link/reply_reading.h"

namespace kl::legacy::link {

void applyVerdict(model::CommandOutcome& outcome, const CommandVerdict& verdict) {
    if (verdict.carriedOut)
        outcome.carriedOut = *verdict.carriedOut;
    if (verdict.accepted)
        outcome.accepted = *verdict.accepted;
    // `endsRun` only latches on; a later verdict cannot clear it.
    outcome.endsRun = outcome.endsRun || verdict.endsRun;
    if (!verdict.reason.isEmpty())
        outcome.reason = verdict.reason;
    // The fallback reason applies only to an outcome that was not carried out and has no reason
    // yet.
    if (!outcome.carriedOut && outcome.reason.isEmpty())
        outcome.reason = verdict.reasonIfRefused;
}

} // namespace kl::legacy::link
