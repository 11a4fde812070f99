#pragma once

#include <QString>

#include "model/clock_record.h"

namespace kl::test {

// A legacy clock on the network at the simulator's `port`, site "1", named "Door <number>".
inline model::ClockRecord legacyNetworkClock(quint16 port, const QString& clockNumber) {
    model::ClockRecord clock;
    clock.Enabled = true;
    clock.SiteNumber = "1";
    clock.ClockNumber = clockNumber;
    clock.ClockName = "Door " + clockNumber;
    clock.ConnectionType = "N";
    clock.IPAddress = "127.0.0.1";
    clock.RemotePort = QString::number(port);
    clock.TimeoutSeconds = 5;
    return clock;
}

} // namespace kl::test
