#pragma once

#include <QDateTime>

namespace kl::model {

// The moments and due flags through which the dashboard hands work to the repeat schedule:
// its load starts both intervals afresh and its "Just do it now!" buttons make a sequence due
// at once; the schedule's timers read and clear them.
struct RepeatTriggers {
    QDateTime ContinuousLastStart;
    QDateTime PeriodicLastStart;
    bool ContinuousDue = false;
    bool PeriodicDue = false;
};

} // namespace kl::model
