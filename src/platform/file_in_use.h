#pragma once

#include <chrono>
#include <functional>

#include <QString>

namespace kl::platform {

// True when another process holds a lock on the file (isLockedElsewhere), or the file exists
// but cannot be opened for writing: what a Windows program would meet as "file in use". A
// missing file is not in use.
bool isFileInUse(const QString& path);
// Why the system refuses to open the existing file at `path` for writing (its reason), which
// isFileInUse takes for in use; empty when it opens it, or when isFileInUse would find no file
// there (none, a link, a pipe).
QString openRefusal(const QString& path);

// Whether the file at `path` is in use (isFileInUse), asked again before the answer is taken: a
// file another program holds locked is looked at every few tenths of a second for up to
// `patience`, so a payroll import that reads it for a moment is waited for; `abandonWhen` (STOP)
// ends that wait early. A file the system refuses to open is asked once more at once: an open it
// refuses once (an I/O error it recovers from) is no use, while a lasting refusal holds for both.
bool inUseAfterWaiting(const QString& path, std::chrono::milliseconds patience,
                       const std::function<bool()>& abandonWhen = {});

// The locks other programs hold on the file at `path`, for a person to read: "another program
// holds it locked (a flock lock of process 4242 (payimport))", the kinds and processes as far as
// the system tells them.
QString heldLockText(const QString& path);

// True when a lock on the open file `fd` is held through another open of it: a whole-file
// `flock` lock, or an `fcntl` (POSIX record) lock on any of its bytes, whichever a script
// takes. The program itself keeps neither kind on the files it writes.
bool isLockedElsewhere(int fd);

// Deletes the file unless it is in use. False, with the reason in `failure`, when it is in
// use or the removal fails.
bool removeFileUnlessInUse(const QString& path, QString& failure);

} // namespace kl::platform
