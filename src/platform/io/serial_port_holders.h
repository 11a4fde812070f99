#pragma once

#include <QString>
#include <QStringList>

#include "platform/io/lock_holders.h"

namespace kl::platform::io {

// The folder where programs that talk over a serial port leave a lock file for it,
// "LCK..<device>" holding their process id in text ("minicom", "cu", "pppd" and the like).
inline constexpr QLatin1StringView DefaultSerialLockFolder{"/var/lock"};

// What the lock folder says of a serial port.
struct LockFileReading {
    // Which other program holds the port: "process <pid> (<name>) through its lock file
    // <path>", the name where /proc tells it, as its owner chose it; where /proc hides the
    // process, said so, with how to let this program read it. Where the process cannot be read
    // (hidden, or no id in the file), by which right of its writer the file is honoured (a lock
    // honoured by its group alone said as one this program cannot verify, which may be stale)
    // and the command that removes it should no program of its writer's use the port. Empty
    // when nothing holds the port so.
    QString holder;
    // The lock files passed over, one text each naming the file and why.
    QStringList passedOver;
};

// Reads the lock files in `lockFolder` of the serial port `devicePath`, named after the device
// as given or after the device it leads to. The lock folder is open to every user, so a lock
// file is read without waiting and without following anything: only a plain file of a lock
// file's size is one. It is honoured when someone who could hold the port wrote it (root, a
// user whom the device lets open it as the kernel judges it, by its ACL, its mode and the user's
// groups, or the process it names, opening files as its writer, by its effective user and groups)
// and it names a live process other than this one; one whose process id cannot be read is
// honoured too, as its program may still be writing it. Where the process cannot be read, the
// group the lock file was written with counts as one its writer holds (a setgid helper writes it
// with the device's group), unless the lock folder gave it. Everything else is passed over;
// where it names a live process that /proc hides from this program (mounted hidepid), the text
// says that, by which right the file is honoured or that none could be seen, and how to let this
// program read the process.
LockFileReading readLockFiles(const QString& devicePath, const QString& lockFolder);

} // namespace kl::platform::io
