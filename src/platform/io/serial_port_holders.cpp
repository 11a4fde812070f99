#include "platform/io/serial_port_holders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/io/device_access.h"
#include "platform/io/lock_holders.h"
#include "platform/own_file.h"

namespace kl::platform::io {

namespace {

using namespace Qt::StringLiterals;

// A lock file is small: a process id in ten characters and a line end, or a little more.
constexpr qint64 LockFileReadLimit = 128;

// The lock file names the device by its last part: "LCK..ttyS0" for /dev/ttyS0.
QStringList lockFileNames(const QString& devicePath) {
    QStringList names{u"LCK.."_s + QFileInfo(devicePath).fileName()};
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    if (!target.isEmpty()) {
        const QString targetName = u"LCK.."_s + QFileInfo(target).fileName();
        if (!names.contains(targetName))
            names << targetName;
    }
    return names;
}

// The group `gid` for a person to read: "dialout (gid 20)", or "gid 4242" for one the group
// database does not name.
QString groupText(gid_t gid) {
    std::array<char, 4096> buffer{};
    struct group entry {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return u"%1 (gid %2)"_s.arg(QString::fromLocal8Bit(found->gr_name)).arg(gid);
    return u"gid %1"_s.arg(gid);
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the lock file at `path` into `text`, with its state in `file`, without waiting on it
// (a FIFO would hold the open up for ever) or following a link. False when there is none, or,
// with `why` saying so, when it is no plain file of a lock file's size or cannot be read.
bool readLockFile(const QString& path, QByteArray& text, struct stat& file, QString& why) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            why = u"it is a symbolic link"_s;
        else if (errno != ENOENT)
            why = u"it cannot be read: %1"_s.arg(systemError());
        return false;
    }
    text.resize(LockFileReadLimit + 1);
    qsizetype got = 0;
    if (::fstat(fd, &file) != 0) {
        why = u"it cannot be read: %1"_s.arg(systemError());
    } else if (!S_ISREG(file.st_mode)) {
        why = u"it is not a plain file"_s;
    } else {
        for (ssize_t taken = 1; taken != 0 && got < text.size();) {
            taken = ::read(fd, text.data() + got, std::size_t(text.size() - got));
            if (taken > 0)
                got += taken;
            else if (taken < 0 && errno != EINTR) {
                why = u"it cannot be read: %1"_s.arg(systemError());
                break;
            }
        }
        if (why.isEmpty() && got > LockFileReadLimit)
            why = u"it holds more than the %1 bytes of a lock file"_s.arg(LockFileReadLimit);
    }
    ::close(fd);
    text.truncate(got);
    return why.isEmpty();
}

// The process `text` names: the whole text, blanks around it aside, in decimal digits. -1 when
// it is no number, 0 when it is one outside the range of process ids, which names no process.
qint64 processIdIn(QByteArrayView text) {
    text = text.trimmed();
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    bool read = false;
    const qint64 pid = text.toLongLong(&read);
    return read && pid <= std::numeric_limits<pid_t>::max() ? pid : 0;
}

// What the lock file tells of its writer: the user who owns it and, where it tells one, a group a
// process of theirs held. A process makes a file with its own file-system group, and a file's
// owner may give it only a group they hold; but a lock folder whose group a new file takes
// (setgid) gave that group, not the writer.
struct LockWriter {
    uid_t user = 0;
    gid_t group = 0;
    bool groupTheirs = false;
};

LockWriter writerOf(const struct stat& file, const QString& path) {
    struct stat folder {};
    const bool folderGaveGroup =
        ::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) != 0 ||
        ((folder.st_mode & S_ISGID) != 0 && folder.st_gid == file.st_gid);
    return {file.st_uid, file.st_gid, !folderGaveGroup};
}

// Where /proc hides the process a lock file names, why the file is passed over: neither the user
// database nor the lock file's group lets its writer open the device.
QString hiddenProcessPassedOver(const LockWriter& writer, qint64 pid, const QString& devicePath) {
    QString why = u"it names process %1, whose entry in /proc this program cannot read, so it "
                  "cannot tell whether that process may open %2, and "_s.arg(QString::number(pid),
                                                                             devicePath);
    if (writer.groupTheirs)
        why += u"neither the user database nor the group %1 it was written with gives %2, who "
               "left it, a right to open it"_s.arg(groupText(writer.group), userText(writer.user));
    else
        why += u"the user database gives %1, who left it, no right to open it (its group, "
               "%2, is the one the lock folder gives every file)"_s.arg(userText(writer.user),
                                                                        groupText(writer.group));
    return why + u"; "_s + howToSeeHiddenProcesses();
}

// By which right the lock file's writer could hold the port.
enum class WriterRight {
    None,
    // The user database lets them open the device (root among them).
    UserDatabase,
    // The process the lock file names opens files as them, and the device lets it in.
    Process,
    // Only the group they wrote the lock file with lets them in: what a setgid helper writes,
    // and what a user the group has since lost, or who gave the file the group some other way,
    // may have left.
    LockFileGroup,
};

// Whether the lock file's writer could hold the port: root, a user the device lets in (by its
// ACL, its mode and the groups the user database gives them), or the process the lock file
// names when it opens files as the writer and the device lets it in (a `cu` run setuid or
// setgid, whose effective user or group is the device's). Owning the process a lock file names
// is no title to the port: any user could name a process of their own and keep the port from
// everyone. Where the process cannot be read (/proc hides it, or its id is not written yet), the
// group the writer made the lock file with stands in for the groups it took up (a setgid helper's,
// or newgrp's).
WriterRight rightToThePort(const LockWriter& writer, const std::optional<FileOpener>& process,
                           const QString& devicePath) {
    FileOpener byUserDatabase = openerOfUser(writer.user);
    if (mayReadAndWrite(byUserDatabase, devicePath))
        return WriterRight::UserDatabase;
    if (process && process->user == writer.user && mayReadAndWrite(*process, devicePath))
        return WriterRight::Process;
    if (!process && writer.groupTheirs) {
        byUserDatabase.groups.push_back(writer.group);
        if (mayReadAndWrite(byUserDatabase, devicePath))
            return WriterRight::LockFileGroup;
    }
    return WriterRight::None;
}

// By which right a lock file whose process cannot be read is honoured, and what clears it
// should no program use the port: the program cannot tell a live holder from a stale file. One
// honoured only by its group is said as a lock this program cannot verify.
QString unverifiedHolderWords(const LockWriter& writer, WriterRight right, const QString& path,
                              const QString& devicePath) {
    const QString who = userText(writer.user);
    QString words =
        right == WriterRight::LockFileGroup
            ? u", honoured as %1, who left it, wrote it with the group %2, which may open %3; "
              "this program cannot verify that lock, as the user database gives %1 no right to "
              "open %3, so it may be stale"_s.arg(who, groupText(writer.group), devicePath)
            : u", honoured as the user database lets %1, who left it, open %2"_s.arg(who,
                                                                                     devicePath);
    return words + u"; if no program run by %1 uses the port, remove the lock file with: "
                   "sudo rm -- %2"_s.arg(who, shellQuoted(path));
}

// Who the lock file at `path` says holds the port; empty, with `why` when it is passed over,
// when it holds nothing.
QString holderByLockFile(const QString& path, const QString& devicePath, QString& why) {
    QByteArray text;
    struct stat file {};
    if (!readLockFile(path, text, file, why))
        return {};
    const qint64 pid = processIdIn(text);
    const LockWriter writer = writerOf(file, path);
    const std::optional<FileOpener> process = openerOfProcess(pid);
    const bool hidden = !process && pid > 0 && pid != ::getpid() && processLives(pid);
    const WriterRight right = rightToThePort(writer, process, devicePath);
    if (right == WriterRight::None) {
        why = hidden ? hiddenProcessPassedOver(writer, pid, devicePath)
                     : u"%1 left it, who may not open %2"_s.arg(userText(writer.user), devicePath);
        return {};
    }
    if (pid < 0)
        return u"a process whose id cannot be read from its lock file "_s + path +
               unverifiedHolderWords(writer, right, path, devicePath);
    if (pid == ::getpid())
        return {};
    if (pid == 0 || !processLives(pid)) {
        why = u"it names no running process"_s;
        return {};
    }
    QString holder = processText(pid) + u" through its lock file "_s + path;
    if (hidden)
        holder += unverifiedHolderWords(writer, right, path, devicePath);
    return holder;
}

} // namespace

LockFileReading readLockFiles(const QString& devicePath, const QString& lockFolder) {
    LockFileReading reading;
    if (lockFolder.isEmpty())
        return reading;
    for (const QString& name : lockFileNames(devicePath)) {
        const QString path = QDir(lockFolder).filePath(name);
        QString why;
        reading.holder = holderByLockFile(path, devicePath, why);
        if (!why.isEmpty())
            reading.passedOver << u"the lock file %1 is passed over: %2"_s.arg(path, why);
        if (!reading.holder.isEmpty())
            break;
    }
    return reading;
}

} // namespace kl::platform::io
