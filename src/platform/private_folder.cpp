#include "platform/private_folder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl::platform {

namespace {

QString modeText(mode_t mode) {
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

} // namespace

bool makePrivateFolder(const QString& path, QString* failure) {
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivateFolder(parent, failure))
        return false;
    // mkdir takes the umask away from the mode; the chmod gives the folder exactly 0700.
    const QByteArray encoded = QFile::encodeName(clean);
    if (::mkdir(encoded.constData(), PrivateFolderMode) == 0 &&
        ::chmod(encoded.constData(), PrivateFolderMode) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST && QFileInfo(clean).isDir())
        return true;
    if (failure)
        *failure = QStringLiteral("Cannot create the folder %1: %2")
                       .arg(clean, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

void keepOthersFromWriting() {
    const mode_t previous = ::umask(0);
    ::umask(previous | S_IWGRP | S_IWOTH);
}

ProgramFolderCheck checkProgramFolder(const QString& folder) {
    struct stat state {};
    // A folder that is missing or cannot be looked at is for the lock to say.
    if (::stat(QFile::encodeName(folder).constData(), &state) != 0 || !S_ISDIR(state.st_mode))
        return {};
    if (state.st_uid != ::geteuid()) {
        return {ProgramFolderCheck::Refused,
                QStringLiteral("The program folder %1 belongs to another user (uid %2): its "
                               "settings, keys and journals are that user's to change, so "
                               "nothing was read or run. Use a folder of your own "
                               "(KESTRELINK_HOME names it).")
                    .arg(folder)
                    .arg(quint64(state.st_uid))};
    }
    const mode_t othersWrite = S_IWGRP | S_IWOTH;
    if ((state.st_mode & othersWrite) == 0)
        return {};
    const mode_t repaired = state.st_mode & 07777 & ~othersWrite;
    if (::chmod(QFile::encodeName(folder).constData(), repaired) != 0) {
        return {ProgramFolderCheck::Refused,
                QStringLiteral("The program folder %1 can be written by other users (mode %2) "
                               "and could not be made private: %3")
                    .arg(folder, modeText(state.st_mode),
                         QString::fromLocal8Bit(std::strerror(errno)))};
    }
    return {ProgramFolderCheck::Repaired,
            QStringLiteral("The program folder %1 could be written by other users (mode %2); "
                           "it is now mode %3. Check that no file in it was put there by "
                           "someone else.")
                .arg(folder, modeText(state.st_mode), modeText(repaired))};
}

} // namespace kl::platform
