#include "app/single_instance.h"

#include <cerrno>

#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>

namespace kl::app {

namespace {
constexpr int ConnectTimeoutMs = 1000;
const QString LockFileName = QStringLiteral(".kestrelink.lock");
const QByteArray ActivateMessage = QByteArrayLiteral("activate\n");

// Local socket names are short paths in the temporary folder, so the name is derived from
// the program folder rather than placed in it (socket paths are limited to 107 bytes).
QString serverNameFor(const QString& programFolder) {
    const QByteArray digest = QCryptographicHash::hash(QDir(programFolder).absolutePath().toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("kestrelink-") + QString::fromLatin1(digest.toHex().left(16));
}
} // namespace

SingleInstance::SingleInstance(const QString& programFolder)
    : m_programFolder(programFolder), m_serverName(serverNameFor(programFolder)),
      m_lock(QDir(programFolder).filePath(LockFileName)) {
    // A lock left by a copy that crashed is taken over at once: QLockFile checks its process id.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(QString& failure) {
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError && lockHeldByLiveCopy())
            return Claim::HeldByRunningCopy;
        failure = unusableReason();
        return Claim::FolderUnusable;
    }
    m_server = std::make_unique<QLocalServer>();
    QLocalServer::removeServer(m_serverName);
    if (m_server->listen(m_serverName)) {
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
    return Claim::Claimed;
}

// A lock file whose process is gone is one a crashed copy left behind; QLockFile takes it
// over itself unless the folder will not let it.
bool SingleInstance::lockHeldByLiveCopy() const {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    // A copy on another machine sharing the folder cannot be looked at from here.
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QString SingleInstance::unusableReason() const {
    const QFileInfo folder(m_programFolder);
    QString what;
    if (!folder.exists())
        what = QStringLiteral("it does not exist");
    else if (!folder.isDir())
        what = QStringLiteral("it is not a folder");
    else if (m_lock.error() == QLockFile::LockFailedError)
        what = QStringLiteral("the lock file %1 left by a copy that has ended cannot be removed")
                   .arg(LockFileName);
    else
        what = QStringLiteral("the lock file %1 cannot be created in it (is the folder "
                              "read-only?)")
                   .arg(LockFileName);
    return QStringLiteral("The program folder %1 cannot be used: %2")
        .arg(folder.absoluteFilePath(), what);
}

bool SingleInstance::activateRunningCopy() const {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(ActivateMessage);
    return socket.waitForBytesWritten(ConnectTimeoutMs);
}

} // namespace kl::app
