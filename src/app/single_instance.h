#pragma once

#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace kl::app {

// One running copy per program folder. The first copy holds a lock file in the program
// folder and listens on a local socket; a later copy finds the lock held, asks the first to
// come to the front and ends without touching any file. Nothing is ever killed.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance() override;

    // True when this is the only copy; it then keeps the lock and listens for later copies.
    bool claim();
    // Asks the copy that holds the lock to come to the front; true when it was reached.
    bool activateRunningCopy() const;

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();

private:
    QString m_serverName;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace kl::app
