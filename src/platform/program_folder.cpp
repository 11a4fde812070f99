#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/private_folder.h"

namespace kl::platform {

namespace {

// Where Linux programs keep their users' data: $XDG_DATA_HOME, or ~/.local/share when it is
// unset or not an absolute path.
QString userDataFolder() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace

QString programFolder() {
    const QString home = qEnvironmentVariable("KESTRELINK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // An installation made while the program kept its files beside itself keeps them there.
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(executableFolder + QStringLiteral("/KVDClock.ini")))
        return executableFolder;
    const QString folder = userDataFolder() + QStringLiteral("/kestrelink");
    // The first start makes it, private whatever the umask; one that cannot be made is
    // refused like any unusable folder.
    makePrivateFolder(folder);
    return folder;
}

QString programPath(const QString& relative) {
    return programFolder() + QLatin1Char('/') + relative;
}

} // namespace kl::platform
