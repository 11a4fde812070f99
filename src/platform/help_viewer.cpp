/*
 * Finds the user guide's folder from the executable's folder and passes page requests to the one
 * HelpViewer installed in a file-level pointer, which setHelpViewer replaces.
 */
#include "platform/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kl::platform {

namespace {

HelpViewer* activeViewer = nullptr;

} // namespace

QStringList helpFolderCandidates(const QString& executableFolder) {
    const QDir folder(executableFolder);
    return {folder.filePath(QStringLiteral("help")),
            QDir::cleanPath(folder.filePath(QStringLiteral(KL_HELP_FROM_BINDIR)))};
}

QString helpFolderFor(const QString& executableFolder) {
    const QStringList candidates = helpFolderCandidates(executableFolder);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    // When neither exists, the installed place is returned, so a missing page is reported there.
    return candidates.last();
}

QString helpFolder() {
    return helpFolderFor(QCoreApplication::applicationDirPath());
}

void setHelpViewer(HelpViewer* viewer) {
    activeViewer = viewer;
}

bool showHelpPage(const QString& pageFile, QString& error) {
    if (!activeViewer) {
        error = QStringLiteral("No help window is available to show %1").arg(pageFile);
        return false;
    }
    // The viewer is asked even for a missing file, so that it shows the page as missing; the check
    // follows.
    activeViewer->showHelpPage(pageFile);
    if (!QFileInfo(pageFile).isFile()) {
        error = QStringLiteral("The help page %1 was not found").arg(pageFile);
        return false;
    }
    return true;
}

} // namespace kl::platform
