/*
 * Finds the on-disk spelling of the file a path names: the exact name if it exists, else a
 * case-insensitive match among the folder's ordinary and hidden files.
 */
#include "platform/file_name_case.h"

#include <QDir>
#include <QFileInfo>

namespace kl::platform {

QString findFileIgnoringCase(const QString& path) {
    const QFileInfo wanted(path);
    if (wanted.isFile())
        return path;
    const QString name = wanted.fileName();
    if (name.isEmpty())
        return path;
    const QDir folder = wanted.dir();
    // Sorted by name, so when several names differ only in case the first in that order wins; a
    // missing or unreadable folder lists nothing, and the path comes back unchanged.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(candidate);
    }
    return path;
}

} // namespace kl::platform
