#pragma once

#include <QtGlobal>

#include "model/clock_findings.h"
#include "scheduler/repeat_kind.h"

namespace kl::state {
struct AppContext;
}

namespace kl::scheduler {

class RepeatRunPort;

// The biometric requests a clock's poll carried, served on that clock after its command
// list: the templates the clock asked for (step A) and a user's new registration, fetched and
// then spread to or removed from the other network clocks as NewBioImageAction says (step B).
// They act on what this clock's poll found (`polled`), as its commands after the poll left it.
void subRunBiometricFollowUps(state::AppContext& app, RepeatRunPort& port, RepeatKind kind,
                              qint16 clockIndex, const model::ClockFindings& polled);

} // namespace kl::scheduler
