#pragma once

#include <chrono>

#include <QDateTime>

namespace kl::platform {

// The one source of "now" for timers, daily slots, log file names and archive dates.
// Tests pin it to a fixed local time and move it on by hand; unpinned it is the wall clock.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    static void pin(const QDateTime& at);
    static void advance(std::chrono::milliseconds by);
    static void unpin();
    static bool isPinned();
};

} // namespace kl::platform
