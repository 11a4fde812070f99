#pragma once

#include <QtGlobal>

class QTimer;

namespace kl::base {

// Waits while pending window events keep running, until the program clock, counted in whole
// seconds, has moved `seconds` on: between seconds - 1 and seconds long. Zero or less returns
// at once. The wait never outlasts `seconds` of real time, so a pinned clock cannot hold it.
void subWaitSeconds(qint16 seconds);

// Waits for one tick of the one-shot timer `tmrWait`, set to `milliseconds`, while pending
// window events keep running. A second wait started from an event inside the first uses the
// same timer, so both end at its next tick.
void subWaitTimer(QTimer& tmrWait, qint32 milliseconds);

} // namespace kl::base
