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

struct FolderPlace {
    QString path;
    // The default place, made on first use.
    bool madeWhenMissing = false;
};

FolderPlace programFolderPlace() {
    const QString home = qEnvironmentVariable("KESTRELINK_HOME");
    if (!home.isEmpty())
        return {QDir::cleanPath(home)};
    // An installation made while the program kept its files beside itself keeps them there.
    const QString executableFolder = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(executableFolder + QStringLiteral("/KVDClock.ini")))
        return {executableFolder};
    return {userDataFolder() + QStringLiteral("/kestrelink"), true};
}

// The path as the file system resolves it, as far as it exists; the rest as written.
QString resolvedPath(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path()) {
        rest = QLatin1Char('/') + QFileInfo(existing).fileName() + rest;
        existing = QFileInfo(existing).path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return canonical.isEmpty() ? absolute : canonical + rest;
}

} // namespace

QString programFolder() {
    const FolderPlace place = programFolderPlace();
    // The first start makes it, private whatever the umask; one that cannot be made is
    // refused like any unusable folder.
    if (place.madeWhenMissing)
        makePrivateFolder(place.path);
    return place.path;
}

QStringList foldersMadeAboveProgramFolder() {
    const FolderPlace place = programFolderPlace();
    if (!place.madeWhenMissing)
        return {};
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList folders;
    for (QString above = QFileInfo(place.path).path(); above.startsWith(home + QLatin1Char('/'));
         above = QFileInfo(above).path())
        folders.prepend(above);
    return folders;
}

bool isInProgramFolder(const QString& path) {
    const QString folder = resolvedPath(programFolderPlace().path);
    const QString resolved = resolvedPath(path);
    return resolved == folder ||
           resolved.startsWith(folder.endsWith(QLatin1Char('/')) ? folder
                                                                 : folder + QLatin1Char('/'));
}

QString programPath(const QString& relative) {
    return programFolder() + QLatin1Char('/') + relative;
}

} // namespace kl::platform
