#pragma once

#include "legacy/link/legacy_transports.h"

namespace kl::app {
struct AppContext;
}

namespace kl::comms {

// How this installation reaches its serial clocks, from the [COMMS] section of KVDClock.ini:
// a key SerialDevice<n> names the device that serial port n leads to (a USB adapter such as
// /dev/ttyUSB0, or one end of a pseudo-terminal pair); ports without one keep the standard
// device. Keys whose number is not a port number from 1 to 255 are ignored.
legacy::link::TransportOptions readTransportOptions(app::AppContext& app);

} // namespace kl::comms
