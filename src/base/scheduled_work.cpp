/*
 * Each mark saves the outer depth when built and puts it back when destroyed, so nested marks
 * unwind in order.
 */
#include "base/scheduled_work.h"

#include "model/run_flags.h"
#include "platform/event_pump.h"

namespace kl::base {

ScheduledWork::ScheduledWork(model::RunFlags& flags)
    : m_flags(flags), m_outer(flags.ScheduledWorkDepth) {
    m_flags.ScheduledWorkDepth = platform::eventTurnDepth();
}

ScheduledWork::~ScheduledWork() {
    m_flags.ScheduledWorkDepth = m_outer;
}

bool nobodyWaitsForBoxes(const model::RunFlags& flags) {
    // Only a box asked at the depth the innermost mark recorded counts as unattended.
    return flags.UnattendedMode || flags.ScheduledWorkDepth == platform::eventTurnDepth();
}

} // namespace kl::base
