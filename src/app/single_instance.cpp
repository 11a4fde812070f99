#include "app/single_instance.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl::app {

namespace {
const QString LockFileName = QStringLiteral(".kestrelink.lock");

// Why a file cannot be made in `folder`, as far as the system tells without making one.
QString whyNothingCanBeWritten(const QString& folder) {
    const QByteArray encoded = QFile::encodeName(folder);
    struct statvfs disk {};
    if (::statvfs(encoded.constData(), &disk) == 0) {
        if ((disk.f_flag & ST_RDONLY) != 0)
            return QStringLiteral("the file system is read-only");
        if (disk.f_bavail == 0 || disk.f_favail == 0)
            return QStringLiteral("the disk is full");
    }
    if (::access(encoded.constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the folder is read-only to this user");
    return QStringLiteral("the system refused it");
}

// Names this process in the lock file, over what a copy before wrote. A new file's first
// bytes need room, so a disk with none left shows here rather than halfway through the run.
// Like every file of the program folder, the file is the user's alone. It is cut, or its mode
// set, only when it needs it: each is one more change for the file system's journal.
bool nameHolder(int file) {
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n';
    constexpr mode_t Private = S_IRUSR | S_IWUSR;
    struct stat state {};
    return ::fstat(file, &state) == 0 &&
           ::pwrite(file, holder.constData(), size_t(holder.size()), 0) == holder.size() &&
           (state.st_size <= holder.size() || ::ftruncate(file, holder.size()) == 0) &&
           ((state.st_mode & 07777) == Private || ::fchmod(file, Private) == 0);
}

} // namespace

SingleInstance::SingleInstance(const QString& programFolder) : m_programFolder(programFolder) {}

SingleInstance::~SingleInstance() {
    // The file stays: removing it would let a copy that opened it meanwhile lock a file that no
    // longer has the name, while a third makes and locks a new one.
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

// The lock is the system's lock on the file (flock), which it drops when the copy holding it
// ends, however it ends: a copy that crashed leaves no lock to take over and no process id to
// check. The file names the process that holds it, for a person who looks; it is not synced,
// since the lock does not outlive the process.
SingleInstance::Claim SingleInstance::claim(QString& failure) {
    const QByteArray path = QFile::encodeName(QDir(m_programFolder).filePath(LockFileName));
    const int file =
        ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0) {
        failure = unusableReason();
        return Claim::FolderUnusable;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(file);
        if (held)
            return Claim::HeldByRunningCopy;
        failure = unusableReason();
        return Claim::FolderUnusable;
    }
    if (!nameHolder(file)) {
        ::close(file);
        failure = unusableReason();
        return Claim::FolderUnusable;
    }
    m_lockFile = file;
    return Claim::Claimed;
}

QString SingleInstance::unusableReason() const {
    const QFileInfo folder(m_programFolder);
    QString what;
    if (!folder.exists())
        what = QStringLiteral("it does not exist");
    else if (!folder.isDir())
        what = QStringLiteral("it is not a folder");
    else
        what = QStringLiteral("the lock file %1 cannot be created in it (%2)")
                   .arg(LockFileName, whyNothingCanBeWritten(m_programFolder));
    return QStringLiteral("The program folder %1 cannot be used: %2")
        .arg(folder.absoluteFilePath(), what);
}

} // namespace kl::app
