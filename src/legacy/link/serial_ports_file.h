#pragma once

#include <optional>

#include <QString>

#include "platform/io/serial_channel.h"

namespace kl::platform {
class ProfileFiles;
}

namespace kl::legacy::link {

// The installation's serial devices: a clock's CommPort n is /dev/ttyS<n-1> unless
// SerialPorts.ini in the program folder names another device under [SerialPorts] as
// "CommPort<n>=<device path>" (a USB adapter, or a pseudo-terminal standing in for a clock).
// A missing file means no overrides; lines that name no port number or no path are ignored.
// False, with the reason in `failure`, only when the file exists but cannot be read.
bool blnReadSerialPorts(platform::ProfileFiles& profiles, platform::io::SerialDevicePaths& devices,
                        QString& failure);

// The port number a serial clock's CommPort names: from 1 to the largest 16-bit number.
std::optional<qint16> serialPortNumber(const QString& commPort);

// Why a serial clock whose CommPort is no port number ("NA" when it was never set, empty, any
// other text, a number outside the ports) cannot be reached: such a clock is refused, never
// opened on a port nobody named for it. Empty when the CommPort is a port number.
QString unusableSerialPortReason(const QString& commPort);

} // namespace kl::legacy::link
