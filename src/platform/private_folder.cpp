#include "platform/private_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "platform/own_file.h"
#include "platform/program_folder.h"
#include "platform/user_private_group.h"
#include "platform/wildcard.h"

namespace kl::platform {

namespace {

QString modeText(mode_t mode) {
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

} // namespace

mode_t modeOfNewFile(const QString& path, mode_t elsewhere) {
    return isInProgramFolder(path) ? PrivateFileMode : elsewhere;
}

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

namespace {

constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;

void repairEntry(int parentFd, const char* name, const QString& path, bool change, int& repaired,
                 QStringList& failures);

// Takes group's and others' write permission off the open entry `fd` at `path` when it is a
// folder or plain file of the user's, and, for a folder, off everything of the user's below
// it. A folder is repaired before what is in it, so nothing in it can be swapped while the
// walk goes on. Counts what it repaired and notes what it could not; without `change` it only
// counts what it would repair.
void repairOpenEntry(int fd, const QString& path, bool change, int& repaired,
                     QStringList& failures) {
    struct stat state {};
    if (::fstat(fd, &state) != 0 || state.st_uid != ::geteuid() ||
        !(S_ISDIR(state.st_mode) || S_ISREG(state.st_mode)))
        return;
    if ((state.st_mode & OthersWrite) != 0) {
        if (!change || ::fchmod(fd, state.st_mode & 07777 & ~OthersWrite) == 0)
            ++repaired;
        else
            failures << QStringLiteral("%1: %2").arg(path,
                                                     QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(state.st_mode))
        return;
    const int listFd = ::dup(fd);
    DIR* folder = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!folder) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    // The copy shares the reading position of `fd`, which an earlier walk may have moved.
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            repairEntry(fd, entry->d_name,
                        path + QLatin1Char('/') + QFile::decodeName(entry->d_name), change,
                        repaired, failures);
    }
    ::closedir(folder);
}

// The entry `name` of the open folder `parentFd`, opened without following a link, so that
// nothing outside the tree is changed.
void repairEntry(int parentFd, const char* name, const QString& path, bool change, int& repaired,
                 QStringList& failures) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return; // a link, or nothing the user can read: not the program's
    repairOpenEntry(fd, path, change, repaired, failures);
    ::close(fd);
}

QString repairNotice(const QString& folder, const struct stat& top, int below) {
    QStringList sentences;
    if ((top.st_mode & OthersWrite) != 0)
        sentences << QStringLiteral("The program folder %1 could be written by other users "
                                    "(mode %2); it is now mode %3.")
                         .arg(folder, modeText(top.st_mode), modeText(top.st_mode & ~OthersWrite));
    if (below > 0)
        sentences << QStringLiteral("%1 folders and files in the program folder %2 could be "
                                    "written by other users; they no longer can.")
                         .arg(below)
                         .arg(folder);
    sentences << QStringLiteral("Check that no file in it was put there by someone else.");
    return sentences.join(QLatin1Char(' '));
}

bool isFolderOfThisUser(const struct stat& state) {
    return S_ISDIR(state.st_mode) && state.st_uid == ::geteuid();
}

// Whether the folder at `path` carries an access list beyond its mode, whose entries the
// group bits of the mode then stand for all together.
bool hasAccessList(const QString& path) {
    return ::lgetxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", nullptr, 0) >
           0;
}

// Whether anyone but this user and root may write in the folder above at `path`, whose state
// is `state`: others may, or the group may and holds someone else, or may (its members cannot
// all be listed: `unlisted` says why), or an access list names others.
bool othersMayWriteAbove(const QString& path, const struct stat& state, QString& unlisted) {
    if ((state.st_mode & S_IWOTH) != 0)
        return true;
    if ((state.st_mode & S_IWGRP) == 0)
        return false;
    const GroupPrivacy group = groupPrivacyOfThisUser(state.st_gid);
    unlisted = group.unlisted;
    return !group.privateGroup || hasAccessList(path);
}

// Why the folder `path` above the program folder, whose state is `state`, lets another user
// rename what it holds; empty when it does not. The fix named is one its taker can run and that
// takes no one's access away: a folder that others write in (a share, a home folder open to
// its group) keeps their access with the sticky bit, set by its owner, which leaves each
// renaming only their own entries; or the program folder moves to a folder of the user's own.
QString folderAboveReason(const QString& path, const struct stat& state) {
    const QString ownFolder = QStringLiteral("name a folder of your own that only you can write "
                                             "in KESTRELINK_HOME");
    if (state.st_uid != ::geteuid() && state.st_uid != 0)
        return QStringLiteral("Refused the folder %1 above the program folder: it belongs to "
                              "another user (%2), who can rename or replace what it holds. Keep "
                              "the program folder under folders of your own: %3.")
            .arg(path, userText(state.st_uid), ownFolder);
    QString unlisted;
    if (!othersMayWriteAbove(path, state, unlisted) || (state.st_mode & S_ISVTX) != 0)
        return {};
    const QString unseenMembers =
        unlisted.isEmpty() ? QString()
                           : QStringLiteral(" (its group may hold others than you, who cannot "
                                            "all be seen: %1)")
                                 .arg(unlisted);
    const QString stickyBit = state.st_uid == ::geteuid()
                                  ? QStringLiteral("set its sticky bit: chmod +t %1")
                                  : QStringLiteral("ask its owner, %1, to set its sticky bit: "
                                                   "sudo chmod +t %2")
                                        .arg(userText(state.st_uid));
    return QStringLiteral("Refused the folder %1 above the program folder: group or others "
                          "can write in it (mode %2)%3, so they can rename or replace what it "
                          "holds. To keep their access and let each rename only their own "
                          "entries, %4; or %5.")
        .arg(path, modeText(state.st_mode), unseenMembers, stickyBit.arg(shellQuoted(path)),
             ownFolder);
}

// The folders a walk from "/" to `path` passes, `path` itself not among them.
QStringList foldersOnTheWay(const QString& path) {
    QStringList folders;
    QString above = QFileInfo(path).path();
    while (true) {
        folders.prepend(above);
        const QString next = QFileInfo(above).path();
        if (next == above)
            break;
        above = next;
    }
    return folders;
}

// Checks each folder above `resolved`, a path without links, opening each from the one above
// it without following a link, so that the folders checked are those the path leads through.
void checkResolvedFoldersAbove(const QString& resolved, QStringList& reasons) {
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    QString walked;
    const QStringList parts = resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; fd >= 0 && i < parts.size(); ++i) {
        struct stat state {};
        if (::fstat(fd, &state) == 0) {
            if (QString why =
                    folderAboveReason(walked.isEmpty() ? QStringLiteral("/") : walked, state);
                !why.isEmpty())
                reasons << why;
        }
        if (i == parts.size() - 1)
            break;
        walked += QLatin1Char('/') + parts[i];
        const int next = ::openat(fd, QFile::encodeName(parts[i]).constData(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd < 0 && errno == ELOOP)
            reasons << QStringLiteral("Refused the folder %1 above the program folder: it "
                                      "became a symbolic link while it was checked")
                           .arg(walked);
    }
    if (fd >= 0)
        ::close(fd);
}

// Each trusted entry others could write: the folder itself (someone may have put files in
// it or renamed them) and each of `trustedFiles` in it.
QStringList writableTrustedEntries(const QString& folder, const struct stat& top,
                                   const QStringList& trustedFiles) {
    QStringList reasons;
    const QString fix = QStringLiteral(
        "Check what it holds (the export, data and archive folders in the settings above all), "
        "then make it yours alone with: chmod go-w %1");
    if ((top.st_mode & OthersWrite) != 0)
        reasons << QStringLiteral("Refused the program folder %1: group or others can write in "
                                  "it (mode %2), so the settings and keys in it may not be "
                                  "yours. ")
                           .arg(folder, modeText(top.st_mode)) +
                       fix.arg(shellQuoted(folder));
    for (const QString& name : trustedFiles) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat state {};
        // Another user's file is refused as such, with the fix that works for it.
        if (::lstat(QFile::encodeName(path).constData(), &state) == 0 && S_ISREG(state.st_mode) &&
            state.st_uid == ::geteuid() && (state.st_mode & OthersWrite) != 0)
            reasons << QStringLiteral("Refused %1: group or others can write it (mode %2), so "
                                      "it may not say what you set. ")
                               .arg(path, modeText(state.st_mode)) +
                           fix.arg(shellQuoted(path));
    }
    return reasons;
}

} // namespace

QStringList foldersAboveUntrusted(const QString& folder) {
    QStringList reasons;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    checkResolvedFoldersAbove(resolved.isEmpty() ? absolute : resolved, reasons);
    // A link on the way as the path is written lies in a folder of its own, which can swap it.
    if (!resolved.isEmpty() && resolved != absolute) {
        for (const QString& above : foldersOnTheWay(absolute)) {
            struct stat state {};
            if (::stat(QFile::encodeName(above).constData(), &state) == 0)
                if (QString why = folderAboveReason(above, state);
                    !why.isEmpty() && !reasons.contains(why))
                    reasons << why;
        }
    }
    return reasons;
}

QStringList foldersHoldingUntrusted(const QString& path) {
    QStringList reasons;
    checkResolvedFoldersAbove(path, reasons);
    return reasons;
}

QStringList keepOthersFromWritingFolders(const QStringList& folders,
                                         const RepairNoticeKeeper& keepNotice) {
    QStringList repaired;
    for (const QString& folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat state {};
        if (::fstat(fd, &state) == 0 && isFolderOfThisUser(state) &&
            (state.st_mode & OthersWrite) != 0) {
            const QString notice =
                QStringLiteral("The folder %1 above the program folder could "
                               "be written by other users (mode %2); it is "
                               "now mode %3.")
                    .arg(folder, modeText(state.st_mode), modeText(state.st_mode & ~OthersWrite));
            if (keepNotice)
                keepNotice(notice);
            if (::fchmod(fd, state.st_mode & 07777 & ~OthersWrite) == 0)
                repaired << notice;
        }
        ::close(fd);
    }
    return repaired;
}

ProgramFolderCheck checkProgramFolder(const QString& folder, const QStringList& trustedFiles,
                                      const RepairNoticeKeeper& keepNotice) {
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
    // What someone else may have written is not repaired into the user's own: the user
    // checks it and makes it private.
    const QStringList untrusted =
        foldersAboveUntrusted(folder) + writableTrustedEntries(folder, state, trustedFiles);
    if (!untrusted.isEmpty())
        return {ProgramFolderCheck::Untrusted, untrusted.join(QLatin1Char(' ')), untrusted};
    // The top is repaired, and what it holds, whichever of them others could write; the
    // notice is kept first, so that a start ended during or after the repair cannot lose it.
    int repaired = 0;
    QStringList failures;
    const int top =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top >= 0) {
        int writable = 0;
        repairOpenEntry(top, folder, false, writable, failures);
        if (writable > 0 && keepNotice)
            keepNotice(repairNotice(folder, state,
                                    writable - ((state.st_mode & OthersWrite) != 0 ? 1 : 0)));
        if (writable > 0)
            repairOpenEntry(top, folder, true, repaired, failures);
        ::close(top);
    }
    if (!failures.isEmpty()) {
        return {ProgramFolderCheck::Refused,
                QStringLiteral("The program folder %1 can be written by other users and could "
                               "not be made private: %2")
                    .arg(folder, failures.join(QStringLiteral("; ")))};
    }
    if (repaired == 0)
        return {};
    const int below = repaired - ((state.st_mode & OthersWrite) != 0 ? 1 : 0);
    return {ProgramFolderCheck::Repaired, repairNotice(folder, state, below)};
}

namespace {

// The names in a folder but "." and "..", sorted without regard to case; each folder is read
// once, however many patterns look into it (a start looks at a score of them).
class FolderNames {
public:
    const QStringList& of(const QString& folder) {
        const auto listed = m_listed.constFind(folder);
        if (listed != m_listed.cend())
            return *listed;
        QStringList names;
        if (DIR* opened = ::opendir(QFile::encodeName(folder).constData())) {
            while (const dirent* entry = ::readdir(opened)) {
                const QByteArrayView name(entry->d_name);
                if (name != "." && name != "..")
                    names << QFile::decodeName(entry->d_name);
            }
            ::closedir(opened);
        }
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        return *m_listed.insert(folder, names);
    }

private:
    QHash<QString, QStringList> m_listed;
};

} // namespace

QStringList untrustedEntries(const QString& folder, const QStringList& patterns) {
    QStringList untrusted;
    FolderNames folders;
    for (const QString& pattern : patterns) {
        QStringList places{folder};
        const QStringList levels = pattern.split(QLatin1Char('/'));
        for (qsizetype level = 0; level < levels.size(); ++level) {
            const bool last = level == levels.size() - 1;
            QStringList matched;
            for (const QString& place : std::as_const(places)) {
                for (const QString& name : folders.of(place)) {
                    if (!matchesWildcard(levels[level], name, Qt::CaseInsensitive))
                        continue;
                    const QString path = place + QLatin1Char('/') + name;
                    struct stat state {};
                    if (::lstat(QFile::encodeName(path).constData(), &state) != 0)
                        continue;
                    if (!last) {
                        // Only a real folder is looked into; the pattern that names it checks it.
                        if (S_ISDIR(state.st_mode))
                            matched << path;
                        continue;
                    }
                    if (S_ISDIR(state.st_mode)) {
                        if (!isFolderOfThisUser(state))
                            untrusted << QStringLiteral("Refused %1: the folder belongs to "
                                                        "another user (%2)")
                                             .arg(path, userText(state.st_uid));
                    } else if (QString why = notOwnFileReason(path, state); !why.isEmpty()) {
                        untrusted << why;
                    }
                }
            }
            places = matched;
        }
    }
    return untrusted;
}

} // namespace kl::platform
