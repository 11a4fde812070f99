#pragma once

#include <sys/stat.h>

#include <QString>
#include <QtGlobal>

namespace kl::platform {

// What tells one state of a file on disk from another without reading it. A file replaced by
// another (a new inode), rewritten to another size, or written again at all changes it: the
// modification and change times are kept to the nanosecond, so two writes within one second
// differ too.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file `info` describes.
FileStamp fileStampOf(const struct stat& info);

// The stamp of what stands at `path` itself (a symbolic link's own, not its target's); one
// that does not exist or cannot be looked at does not exist.
FileStamp fileStampAt(const QString& path);

} // namespace kl::platform
