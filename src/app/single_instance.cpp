#include "app/single_instance.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace kl::app {

namespace {
constexpr int ConnectTimeoutMs = 1000;
const QString LockFileName = QStringLiteral(".kestrelink.lock");
const QString SocketFileName = QStringLiteral(".kestrelink.socket");
const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");
// A socket path holds at most 107 bytes.
constexpr qsizetype SocketPathLimit = sizeof(sockaddr_un::sun_path) - 1;

// A folder only this user can enter, so that no one else can bind the name first or read
// what goes through it.
bool privateFolderOfThisUser(const QString& folder) {
    struct stat state {};
    return ::stat(QFile::encodeName(folder).constData(), &state) == 0 && S_ISDIR(state.st_mode) &&
           state.st_uid == ::geteuid() && (state.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The socket's path: in the user's runtime folder, which the system makes private, named
// after the program folder; without one, in the program folder itself (which the start has
// checked). Empty when neither gives a path short enough for a socket.
QString socketPathFor(const QString& programFolder) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && privateFolderOfThisUser(runtime)) {
        const QByteArray digest = QCryptographicHash::hash(
            QDir(programFolder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
        return QDir(runtime).filePath(QStringLiteral("kestrelink-") +
                                      QString::fromLatin1(digest.toHex().left(16)));
    }
    const QString inProgramFolder = QDir(programFolder).absoluteFilePath(SocketFileName);
    if (QFile::encodeName(inProgramFolder).size() > SocketPathLimit)
        return {};
    return inProgramFolder;
}

// Whether the file at `path` is a socket this user made: only such a socket is removed,
// listened on or sent to.
bool ownSocket(const QString& path) {
    struct stat state {};
    return ::lstat(QFile::encodeName(path).constData(), &state) == 0 && S_ISSOCK(state.st_mode) &&
           state.st_uid == ::geteuid();
}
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

SingleInstance::SingleInstance(const QString& programFolder)
    : m_programFolder(programFolder), m_socketPath(socketPathFor(programFolder)) {}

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

void SingleInstance::listenForLaterCopies() {
    // Holding the lock, this is the only copy: a socket left at the place is a dead copy's.
    // One of another user's is never touched, and then no later copy can reach this one.
    if (m_socketPath.isEmpty() || (QFileInfo::exists(m_socketPath) && !ownSocket(m_socketPath)))
        return;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_socketPath);
    if (m_server->listen(m_socketPath)) {
        connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = m_server->nextPendingConnection()) {
                connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                    if (peer->readAll().contains(ActivateMessage))
                        emit activationRequested();
                    peer->disconnectFromServer();
                });
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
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

bool SingleInstance::activateRunningCopy() const {
    if (!ownSocket(m_socketPath))
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(ActivateMessage);
    return socket.waitForBytesWritten(ConnectTimeoutMs);
}

} // namespace kl::app
