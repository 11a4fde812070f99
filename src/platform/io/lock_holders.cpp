#include "platform/io/lock_holders.h"

#include <cerrno>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include "platform/own_file.h"

namespace kl::platform::io {

namespace {

using namespace Qt::StringLiterals;

// A process's name is short: the kernel keeps 15 characters of it.
constexpr qint64 ProcessNameReadLimit = 128;

struct HeldLock {
    // "FLOCK", "POSIX" or "OFDLCK", as /proc/locks names the kind.
    QByteArray kind;
    qint64 pid = 0;
};

// /proc/locks gives each lock as "<n>: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> ...",
// the device numbers in hexadecimal; a process waiting for it has "->" after the number, and
// is passed over. An open file description lock gives -1 for its process.
QList<HeldLock> locksOn(int descriptor) {
    struct stat file {};
    if (::fstat(descriptor, &file) != 0)
        return {};
    const QString held = u"%1:%2:%3"_s.arg(::major(file.st_dev), 2, 16, QChar(u'0'))
                             .arg(::minor(file.st_dev), 2, 16, QChar(u'0'))
                             .arg(file.st_ino);
    QFile locks(u"/proc/locks"_s);
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    QList<HeldLock> found;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] == "->" || QString::fromLatin1(fields[5]) != held)
            continue;
        bool read = false;
        const qint64 pid = fields[4].toLongLong(&read);
        if (read)
            found.append({fields[1], pid});
    }
    return found;
}

} // namespace

bool processLives(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString howToSeeHiddenProcesses() {
    return u"where /proc is mounted with hidepid, its gid= option naming a group of %1 lets "
           "this program read it"_s.arg(userText(::geteuid()));
}

QString processText(qint64 pid) {
    QString text = u"process %1"_s.arg(pid);
    QFile comm(u"/proc/%1/comm"_s.arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(comm.read(ProcessNameReadLimit)).trimmed();
        if (!name.isEmpty())
            text += u" ("_s + name + u')';
    } else if (processLives(pid)) {
        text += u" (its entry in /proc cannot be read: "_s + howToSeeHiddenProcesses() + u')';
    }
    return text;
}

QString flockHolder(int descriptor) {
    for (const HeldLock& lock : locksOn(descriptor)) {
        if (lock.kind == "FLOCK" && lock.pid > 0)
            return processText(lock.pid);
    }
    return {};
}

QString fileLockHolders(int descriptor) {
    QStringList holders;
    for (const HeldLock& lock : locksOn(descriptor)) {
        QString text;
        if (lock.kind == "OFDLCK" || lock.pid <= 0)
            text = u"an open file description lock, whose process the system does not name"_s;
        else if (lock.kind == "FLOCK")
            text = u"a flock lock of "_s + processText(lock.pid);
        else
            text = u"a POSIX record lock of "_s + processText(lock.pid);
        if (!holders.contains(text))
            holders << text;
    }
    return holders.join(u"; "_s);
}

} // namespace kl::platform::io
