/*
 * Two checks for names built from outside data: one allows only ASCII letters, digits, "_" and
 * "-"; the other rejects separators, ".", "..", NUL and any name whose cleaned absolute join
 * leaves the folder.
 */
#include "platform/safe_file_name.h"

#include <QDir>
#include <QFileInfo>

namespace kl::platform {

bool isSafeNamePart(const QString& part) {
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        const bool digit = u >= u'0' && u <= u'9';
        if (!letter && !digit && u != u'_' && u != u'-')
            return false;
    }
    return true;
}

bool safePathInFolder(const QString& folder, const QString& fileName, QString& path) {
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) ||
        fileName.contains(QChar(0)))
        return false;
    // Both sides of the comparison are cleaned absolute paths, so a relative folder or a trailing
    // slash gives no false mismatch.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + fileName);
    if (QFileInfo(joined).absolutePath() != root)
        return false;
    // The returned path keeps `folder` as the caller gave it, relative or not, not the cleaned
    // root.
    path = folder + QLatin1Char('/') + fileName;
    return true;
}

} // namespace kl::platform
