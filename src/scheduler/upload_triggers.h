#pragma once

#include <QHash>
#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::model {
struct SettingsRecord;
}

namespace kl::scheduler {

// The upload files a repeat run sends only when they changed since they were last sent.
enum class UploadFile {
    Employee,
    JobCosting,
    Department,
    LevelMessages,
    Relay,
    EmployeesToCloud,
    JobCostingToCloud,
};

// What one check saw: whether any of the file's sources changed, and the stamp (the
// modification time to the second) of each source that exists, to be recorded once the
// upload has gone out everywhere.
struct UploadFileCheck {
    bool changed = false;
    QHash<QString, QString> seen;
};

// The stamps of the last upload of each file, in memory only: after every program start the
// first check of an existing file reports a change.
class UploadFileTriggers {
public:
    // Compares each source of `file` in the data folder with its stamp; a missing source is
    // no change, an older copy is one. Employee.txt brings the employee source of export
    // destination 0's format with it (TC-Employees.txt for KRONOS, contacts.csv for
    // SHIFTHARBOR).
    UploadFileCheck check(UploadFile file, const model::SettingsRecord& settings) const;
    // Keeps the stamps `seen` by a check as those of the last upload.
    void record(const UploadFileCheck& seen);

private:
    QHash<QString, QString> m_stamps;
};

// True when the templates changed since their last distribution: the stored texts of
// LastModifiedBiometrics and LastUploadedBiometrics differ (a missing or unreadable one
// stands for ten and twenty days ago).
bool blnCheckBioProfileHasChanged(state::AppContext& app);

} // namespace kl::scheduler
