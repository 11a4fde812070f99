#include "platform/file_in_use.h"

#include <sys/file.h>

#include <QFile>
#include <QFileInfo>

namespace kl::platform {

bool isFileInUse(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return true;
    // The lock is released when the file closes.
    return ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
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
