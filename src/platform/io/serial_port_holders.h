#pragma once

#include <QString>

namespace kl::platform::io {

// The folder where programs that talk over a serial port leave a lock file for it,
// "LCK..<device>" holding their process id in text ("minicom", "cu", "pppd" and the like).
inline constexpr QLatin1StringView DefaultSerialLockFolder{"/var/lock"};

// Which other program holds the serial port `devicePath` by a lock file in `lockFolder`, named
// after the device as given or after the device it leads to: "process <pid>, <name>, by its
// lock file <path>" (the name where /proc tells it). A lock file whose process has ended is
// stale and holds nothing, nor does one naming this very process; one whose process id
// cannot be read is honoured, as its program may still be writing it. Empty when nothing
// holds the port so.
QString lockFileHolder(const QString& devicePath, const QString& lockFolder);

// Which process holds the exclusive lock (flock) on the device open as `descriptor`:
// "process <pid> (<name>)", as /proc tells it; empty where it does not.
QString flockHolder(int descriptor);

} // namespace kl::platform::io
