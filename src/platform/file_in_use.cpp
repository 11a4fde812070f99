#include "platform/file_in_use.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>

#include "platform/event_pump.h"
#include "platform/io/lock_holders.h"

namespace kl::platform {

bool isFileInUse(const QString& path) {
    // Never through a link and never waiting on a pipe: what is not a plain file is for the
    // reader that follows to refuse.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A path through something that is no folder names no file, and none is in use there.
    if (fd < 0)
        return errno != ENOENT && errno != ENOTDIR && errno != ELOOP && errno != ENXIO;
    struct stat state {};
    const bool inUse = ::fstat(fd, &state) == 0 && S_ISREG(state.st_mode) && isLockedElsewhere(fd);
    ::close(fd);
    return inUse;
}

QString openRefusal(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // What isFileInUse passes as no file in use is no refusal either: the writer's own open
    // names it (a link, a pipe, a path through something that is no folder).
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENXIO)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool inUseAfterWaiting(const QString& path, std::chrono::milliseconds patience,
                       const std::function<bool()>& abandonWhen) {
    if (!isFileInUse(path))
        return false;
    if (!openRefusal(path).isEmpty())
        return isFileInUse(path);
    // Opening the file to look is cheap, but not a hundred times a second.
    constexpr qint64 LookEveryMs = 200;
    QElapsedTimer sinceLook;
    sinceLook.start();
    bool inUse = true;
    waitFor(
        [&] {
            if ((abandonWhen && abandonWhen()) || !inUse)
                return true;
            if (sinceLook.elapsed() >= LookEveryMs) {
                inUse = isFileInUse(path);
                sinceLook.restart();
            }
            return !inUse;
        },
        patience);
    return inUse && isFileInUse(path);
}

QString heldLockText(const QString& path) {
    QString holders;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        holders = io::fileLockHolders(fd);
        ::close(fd);
    }
    const QString held = QStringLiteral("another program holds it locked");
    return holders.isEmpty() ? held : held + QStringLiteral(" (") + holders + QLatin1Char(')');
}

bool isLockedElsewhere(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    // The open-file-description query sees record locks of every owner, a process's own
    // included, and takes none.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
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
