#include "platform/file_in_use.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace kl::platform {

bool isFileInUse(const QString& path) {
    // Never through a link and never waiting on a pipe: what is not a plain file is for the
    // reader that follows to refuse.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT && errno != ELOOP && errno != ENXIO;
    struct stat state {};
    // The lock is released when the file closes.
    const bool inUse =
        ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return inUse;
}

bool removeFileUnlessInUse(const QString& path, QString& failure) {
    if (isFileInUse(path)) {
        failure = QStringLiteral("The file %1 is in use by another program").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        failure = QStringLiteral("Cannot delete the file %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace kl::platform
