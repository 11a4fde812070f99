#pragma once

#include <QtGlobal>

#include "scheduler/repeat_kind.h"

namespace kl::state {
struct AppContext;
}

namespace kl::scheduler {

class RepeatRunPort;

// The biometric requests a clock's poll carried, served on that clock after its command
// list: the templates the clock asked for (step A) and a user's new registration, fetched and
// then spread to or removed from the other network clocks as NewBioImageAction says (step B).
// Only a poll of this run on this very clock counts: the pending flags of another clock's
// poll are never taken for it.
void subRunBiometricFollowUps(state::AppContext& app, RepeatRunPort& port, RepeatKind kind,
                              bool pollInRunList, qint16 clockIndex);

} // namespace kl::scheduler
