#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace kl::app {

namespace {
constexpr int ConnectTimeoutMs = 1000;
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
    : m_serverName(serverNameFor(programFolder)),
      m_lock(QDir(programFolder).filePath(QStringLiteral(".kestrelink.lock"))) {
    // A lock left by a copy that crashed is taken over at once: QLockFile checks its process id.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
    if (!m_lock.tryLock(0))
        return false;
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
    return true;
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
