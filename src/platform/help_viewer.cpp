#include "platform/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kl::platform {

namespace {

HelpViewer* activeViewer = nullptr;

} // namespace

QString helpFolder() {
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
    if (QFileInfo(beside).isDir())
        return beside;
    return QStringLiteral(KL_INSTALLED_HELP_FOLDER);
}

void setHelpViewer(HelpViewer* viewer) {
    activeViewer = viewer;
}

bool showHelpPage(const QString& pageFile, QString& error) {
    if (!activeViewer) {
        error = QStringLiteral("No help window is available to show %1").arg(pageFile);
        return false;
    }
    activeViewer->showHelpPage(pageFile);
    if (!QFileInfo(pageFile).isFile()) {
        error = QStringLiteral("The help page %1 was not found").arg(pageFile);
        return false;
    }
    return true;
}

} // namespace kl::platform
