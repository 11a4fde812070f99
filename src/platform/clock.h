#pragma once

#include <chrono>

#include <QDateTime>

namespace kl::platform {

// The one source of "now" for timers, daily slots, log file names and archive dates.
// Tests pin it to a fixed local time and move it on by hand; unpinned it is the wall clock.
class Clock {
public:
    static QDateTime now();

    // now()'s date and time as read on a wall clock, without building a local QDateTime: the
    // zone's offset is looked up once per second of UTC (offsets change only on whole
    // seconds), so a caller reading the time many times a second pays for the zone once.
    struct Reading {
        QDate date;
        QTime time;
    };
    static Reading localReading();
    // The same instant in UTC: far cheaper to take and to compare than local time, which
    // consults the zone at every step. For deadlines that are only compared, never shown.
    static QDateTime nowUtc();
    static QDate today() { return now().date(); }

    static void pin(const QDateTime& at);
    static void advance(std::chrono::milliseconds by);
    static void unpin();
    static bool isPinned();
};

} // namespace kl::platform
