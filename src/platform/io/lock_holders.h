#pragma once

#include <QString>

namespace kl::platform::io {

// Whether a process `pid` lives: one that exists but is another user's lives too.
bool processLives(qint64 pid);

// Where /proc is mounted with hidepid, another user's processes are hidden from this one: how to
// let this program read them.
QString howToSeeHiddenProcesses();

// "process <pid> (<name>)", the name as /proc/<pid>/comm gives it; where that cannot be read
// of a process that lives, said so, with how to let this program read it.
QString processText(qint64 pid);

// Which process holds the exclusive lock (flock) on the device open as `descriptor`:
// "process <pid> (<name>)", as /proc tells it; empty where it does not.
QString flockHolder(int descriptor);

// The locks another open of the file open as `descriptor` holds, for a person to read: "a flock
// lock of process 4242 (payimport)", "a POSIX record lock of process …", "an open file
// description lock, whose process the system does not name", joined by "; "; empty where /proc
// tells of none.
QString fileLockHolders(int descriptor);

} // namespace kl::platform::io
