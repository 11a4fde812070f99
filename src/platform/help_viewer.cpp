#include "platform/help_viewer.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace kl::platform {

bool openHelpTopic(const QString& helpFile, int topic, QString& error) {
    if (!QFileInfo(helpFile).isFile()) {
        error = QStringLiteral("The help file %1 was not found").arg(helpFile);
        return false;
    }
    QUrl url = QUrl::fromLocalFile(helpFile);
    url.setFragment(QString::number(topic));
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()})) {
        error = QStringLiteral("No program could be started to show %1").arg(helpFile);
        return false;
    }
    return true;
}

} // namespace kl::platform
