#pragma once

#include <memory>

#include <QObject>
#include <QString>

class QLocalServer;

namespace kl::app {

// How a later copy with windows asks the running copy of the same program folder to come to
// the front: over a local socket in a place only its user can reach (the runtime folder
// $XDG_RUNTIME_DIR, else the program folder). The copy holding the lock (SingleInstance)
// listens, replacing the socket a copy that died left there; a socket of another user is never
// used. Only the windowed program has a front to come to: the command line has no part in it.
class CopyActivation final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CopyActivation)

public:
    explicit CopyActivation(const QString& programFolder);
    ~CopyActivation() override;

    // After a claim: lets later copies ask this one to come to the front.
    void listenForLaterCopies();
    // Asks the copy that holds the lock to come to the front; true when it was reached.
    bool activateRunningCopy() const;

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();

private:
    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace kl::app
