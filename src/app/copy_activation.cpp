#include "app/copy_activation.h"

#include <sys/socket.h>
#include <sys/stat.h>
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

} // namespace

CopyActivation::CopyActivation(const QString& programFolder)
    : m_socketPath(socketPathFor(programFolder)) {}

CopyActivation::~CopyActivation() = default;

void CopyActivation::listenForLaterCopies() {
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

bool CopyActivation::activateRunningCopy() const {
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
