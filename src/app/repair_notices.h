#pragma once

#include <QString>
#include <QStringList>

namespace kl::app {

// The file in the program folder that holds the notices of a start's repairs of the folder's
// modes until they have been said.
inline const QString RepairNoticesFile = QStringLiteral("RepairNotices.txt");

// The notices of the repairs a start makes to the program folder's modes, kept on the disk
// from before each repair until the start has said them (settleRepairNotices): a start ended
// in between leaves them for the next one to say.
class RepairNotices {
public:
    // Reads the notices an earlier start kept and did not say, from RepairNoticesFile in
    // `folder`; a file that is not the user's own plain file is not read.
    explicit RepairNotices(const QString& folder);

    // What an earlier start kept and did not say, one notice each.
    const QStringList& earlier() const { return m_earlier; }

    // Adds `notice` to the file, forced to the disk, before the repair it tells of is made.
    // A notice that cannot be kept (a full disk) is still said by this start.
    void keep(const QString& notice);

private:
    QString m_path;
    QStringList m_earlier;
    QStringList m_kept;
};

// Removes the kept notices once this start has said them where they stay: in a command-line
// run's ERROR.TXT, put in place whole, or to the dashboard's user (a box or the audit log).
// Until then they stay kept, whatever the log settings, for the next start to say.
void settleRepairNotices(const QString& folder);

} // namespace kl::app
