#include "platform/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/own_file.h"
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

// As many links as the system follows in one path.
constexpr int MostLinksFollowed = 40;

// The target of the link at `path`; empty when it cannot be read.
QString linkTarget(const QString& path) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length =
        ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    return length > 0 && length < target.size() ? QFile::decodeName(target.left(length))
                                                : QString();
}

// `written` resolved part by part as the system walks it, each link's owner looked at where
// the link lies; what does not exist (yet) is kept as written.
ProgramFolderResolution resolvedThroughLinks(const QString& written) {
    const QString absolute = QDir::cleanPath(QFileInfo(written).absoluteFilePath());
    QStringList pending = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved;
    QStringList untrusted;
    int linksFollowed = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            resolved = resolved.left(qMax<qsizetype>(resolved.lastIndexOf(QLatin1Char('/')), 0));
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + part;
        struct stat state {};
        if (::lstat(QFile::encodeName(next).constData(), &state) != 0) {
            // Missing: the start makes it, or the lock says it is missing.
            return {QDir::cleanPath(next + QLatin1Char('/') + pending.join(QLatin1Char('/'))),
                    {},
                    untrusted};
        }
        const QString target = S_ISLNK(state.st_mode) ? linkTarget(next) : QString();
        if (target.isEmpty() || ++linksFollowed > MostLinksFollowed) {
            resolved = next;
            continue;
        }
        if (state.st_uid != ::geteuid() && state.st_uid != 0)
            return {absolute,
                    QStringLiteral("Refused the program folder %1: it is reached through the "
                                   "symbolic link %2, which belongs to another user (%3), who "
                                   "can point it at another folder at any time. Name a folder "
                                   "of your own, reached through no link of someone else's, in "
                                   "KESTRELINK_HOME.")
                        .arg(absolute, next, userText(state.st_uid))};
        for (const QString& why : foldersHoldingUntrusted(next)) {
            if (!untrusted.contains(why))
                untrusted << why;
        }
        pending = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
        if (target.startsWith(QLatin1Char('/')))
            resolved.clear();
    }
    return {resolved.isEmpty() ? QStringLiteral("/") : resolved, {}, untrusted};
}

// The folder pinProgramFolder resolved, and the place it was given for.
struct PinnedFolder {
    QString place;
    QString folder;
};
std::mutex pinnedMutex;
std::optional<PinnedFolder> pinned;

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

namespace {

FolderPlace madeProgramFolderPlace() {
    const FolderPlace place = programFolderPlace();
    // The first start makes it, private whatever the umask; one that cannot be made is
    // refused like any unusable folder.
    if (place.madeWhenMissing)
        makePrivateFolder(place.path);
    return place;
}

QString resolvedProgramFolder(const FolderPlace& place) {
    {
        const std::lock_guard lock(pinnedMutex);
        if (pinned && pinned->place == place.path)
            return pinned->folder;
    }
    return resolvedThroughLinks(place.path).folder;
}

} // namespace

QString programFolder() {
    return resolvedProgramFolder(madeProgramFolderPlace());
}

ProgramFolderResolution pinProgramFolder() {
    const FolderPlace place = madeProgramFolderPlace();
    const ProgramFolderResolution resolution = resolvedThroughLinks(place.path);
    const std::lock_guard lock(pinnedMutex);
    if (resolution.refusal.isEmpty())
        pinned = PinnedFolder{place.path, resolution.folder};
    else
        pinned.reset();
    return resolution;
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
    const QString folder = resolvedPath(resolvedProgramFolder(programFolderPlace()));
    const QString resolved = resolvedPath(path);
    return resolved == folder ||
           resolved.startsWith(folder.endsWith(QLatin1Char('/')) ? folder
                                                                 : folder + QLatin1Char('/'));
}

QString programPath(const QString& relative) {
    return programFolder() + QLatin1Char('/') + relative;
}

} // namespace kl::platform
