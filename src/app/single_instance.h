#pragma once

#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace kl::app {

// One running copy per program folder. The first copy holds a lock file in the program
// folder; one with windows also listens on a local socket in a place only its user can reach
// (the runtime folder $XDG_RUNTIME_DIR, else the program folder), replacing the socket a copy
// that died left there; a socket of another user is never used. A later copy finds the lock held,
// asks the first to come to the front and ends without touching any file. Nothing is ever killed.
// Only a lock held by a copy that is alive means "another copy runs": a program folder that is
// missing, is no folder or cannot be written is a failure of its own.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance() override;

    enum class Claim {
        // This is the only copy: it keeps the lock and listens for later copies.
        Claimed,
        // A copy that is alive holds the lock.
        HeldByRunningCopy,
        // The lock cannot be taken at all; the reason names the folder and what is wrong.
        FolderUnusable,
    };
    Claim claim(QString& failure);
    // After a claim: lets later copies ask this one to come to the front. A run without
    // windows has no front to come to and does not listen.
    void listenForLaterCopies();
    // Asks the copy that holds the lock to come to the front; true when it was reached.
    bool activateRunningCopy() const;

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();

private:
    bool lockHeldByLiveCopy() const;
    QString unusableReason() const;

    QString m_programFolder;
    QString m_socketPath;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace kl::app
