#pragma once

#include <QString>

namespace kl::app {

// One running copy per program folder. The first copy holds a lock file in the program
// folder; a later copy finds the lock held and ends without touching any file (one with
// windows first asks the first to come to the front, see CopyActivation). Nothing is ever
// killed. Only a lock held by a copy that is alive means "another copy runs": a program folder
// that is missing, is no folder or cannot be written is a failure of its own.
class SingleInstance final {
public:
    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Claim {
        // This is the only copy: it keeps the lock.
        Claimed,
        // A copy that is alive holds the lock.
        HeldByRunningCopy,
        // The lock cannot be taken at all; the reason names the folder and what is wrong.
        FolderUnusable,
    };
    Claim claim(QString& failure);

private:
    QString unusableReason() const;

    QString m_programFolder;
    int m_lockFile = -1;
};

} // namespace kl::app
