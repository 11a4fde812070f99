/*
 * Builds FileStamp values from stat data, given or read with lstat for a path, folding each time's
 * seconds and nanoseconds into one nanosecond count.
 */
#include "platform/file_stamp.h"

#include <QFile>

namespace kl::platform {

namespace {

qint64 nanoseconds(const timespec& time) {
    // One second and 5 ns give 1,000,000,005.
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileStamp fileStampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.changedNs = nanoseconds(info.st_ctim);
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    return stamp;
}

FileStamp fileStampAt(const QString& path) {
    struct stat info {};
    // A missing path or one that may not be looked at gives the default stamp, whose exists is
    // false.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return fileStampOf(info);
}

} // namespace kl::platform
