#include "platform/own_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

namespace kl::platform {

namespace {

QString refusal(const QString& path, const QString& why) {
    return QStringLiteral("Refused %1: %2").arg(path, why);
}

} // namespace

QString notOwnFileReason(const QString& path, const struct stat& state) {
    if (S_ISLNK(state.st_mode))
        return refusal(path, QStringLiteral("it is a symbolic link, not a file of this program"));
    if (!S_ISREG(state.st_mode))
        return refusal(path, QStringLiteral("it is not a plain file"));
    if (state.st_uid != ::geteuid())
        return refusal(
            path, QStringLiteral("it belongs to another user (uid %1)").arg(quint64(state.st_uid)));
    // A second name for the file may be a user's own file that someone linked into our
    // folder, which the kernel lets them do unless protected_hardlinks is on.
    if (state.st_nlink > 1)
        return refusal(path, QStringLiteral("it has another name (a hard link), so it may be "
                                            "another file of this user's"));
    return {};
}

int openOwnFileToAppend(const QString& path, mode_t newFileMode, bool& created, QString& failure) {
    const QByteArray encoded = QFile::encodeName(path);
    constexpr int Flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    created = true;
    int fd = ::open(encoded.constData(), Flags | O_CREAT | O_EXCL, newFileMode);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        // Non-blocking, so a pipe put in the file's place cannot hold the program up.
        fd = ::open(encoded.constData(), Flags | O_NONBLOCK);
    }
    if (fd < 0) {
        struct stat state {};
        if (errno == ELOOP && ::lstat(encoded.constData(), &state) == 0)
            failure = notOwnFileReason(path, state);
        else
            failure = QStringLiteral("Cannot open %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat state {};
    if (::fstat(fd, &state) != 0) {
        failure = QStringLiteral("Cannot open %1: %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        failure = notOwnFileReason(path, state);
        if (failure.isEmpty() && !created && ::fcntl(fd, F_SETFL, O_APPEND) != 0)
            failure = QStringLiteral("Cannot open %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (failure.isEmpty())
        return fd;
    ::close(fd);
    return -1;
}

bool openOwnFileToAppend(QFile& file, const QString& path, mode_t newFileMode, QString& failure) {
    bool created = false;
    const int fd = openOwnFileToAppend(path, newFileMode, created, failure);
    if (fd < 0)
        return false;
    file.setFileName(path);
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFile::AutoCloseHandle))
        return true;
    failure = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
    ::close(fd);
    return false;
}

} // namespace kl::platform
