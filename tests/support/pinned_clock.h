#pragma once

#include <QDateTime>

#include "platform/clock.h"

namespace kl::test {

// Pins the program clock for one test and lets it go again afterwards.
class PinnedClock {
public:
    explicit PinnedClock(const QDateTime& at) { platform::Clock::pin(at); }
    ~PinnedClock() { platform::Clock::unpin(); }
    PinnedClock(const PinnedClock&) = delete;
    PinnedClock& operator=(const PinnedClock&) = delete;

    void advance(std::chrono::milliseconds by) { platform::Clock::advance(by); }
};

} // namespace kl::test
