#include "platform/io/serial_port_holders.h"

#include <cerrno>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kl::platform::io {

namespace {

using namespace Qt::StringLiterals;

// A lock file is small: a process id in ten characters and a line end, or a little more.
constexpr qint64 LockFileReadLimit = 128;

// "process <pid> (<name>)", the name as /proc/<pid>/comm gives it, left out where it cannot.
QString processText(qint64 pid) {
    QString text = u"process %1"_s.arg(pid);
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(comm.read(LockFileReadLimit)).trimmed();
        if (!name.isEmpty())
            text += u" ("_s + name + u')';
    }
    return text;
}

// Whether a process `pid` lives: one that exists but is another user's lives too.
bool processLives(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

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

// Who the lock file at `path` says holds the port; empty when it is missing or stale.
QString holderByLockFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.read(LockFileReadLimit).trimmed();
    bool read = false;
    const qint64 pid = text.toLongLong(&read);
    if (!read || pid <= 0)
        return u"a process whose id cannot be read from its lock file %1"_s.arg(path);
    if (pid == ::getpid() || !processLives(pid))
        return {};
    return processText(pid) + u" through its lock file "_s + path;
}

} // namespace

QString lockFileHolder(const QString& devicePath, const QString& lockFolder) {
    if (lockFolder.isEmpty())
        return {};
    for (const QString& name : lockFileNames(devicePath)) {
        const QString holder = holderByLockFile(QDir(lockFolder).filePath(name));
        if (!holder.isEmpty())
            return holder;
    }
    return {};
}

// /proc/locks gives each lock as "<n>: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> ...",
// the device numbers in hexadecimal; a process waiting for it has "->" after the number.
QString flockHolder(int descriptor) {
    struct stat device {};
    if (::fstat(descriptor, &device) != 0)
        return {};
    const QString held = u"%1:%2:%3"_s.arg(::major(device.st_dev), 2, 16, QChar(u'0'))
                             .arg(::minor(device.st_dev), 2, 16, QChar(u'0'))
                             .arg(device.st_ino);
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK" || QString::fromLatin1(fields[5]) != held)
            continue;
        bool read = false;
        const qint64 pid = fields[4].toLongLong(&read);
        if (read && pid > 0)
            return processText(pid);
    }
    return {};
}

} // namespace kl::platform::io
