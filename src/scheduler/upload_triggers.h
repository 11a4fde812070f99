#pragma once

#include <QHash>
#include <QString>

#include "scheduler/given_store.h"

namespace kl::model {
struct ClockRecord;
struct SettingsRecord;
} // namespace kl::model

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

// Who is given an upload file: a clock, by its ClockAddress ("0001.0002", or its numbers as
// they are stored when they are no numbers), or the cloud account, which takes its files once
// from whichever clock carries them.
QString receiverOf(const model::ClockRecord& clock);
inline const QString CloudAccount = QStringLiteral("cloud account");

// What one check saw: whether any of the file's sources changed since `receiver` was last
// given it, and the stamp (the modification time to the second) of each source that exists,
// to be recorded once the receiver has taken the upload.
struct UploadFileCheck {
    QString receiver{};
    bool changed = false;
    // The receiver could not be sent these very sources before.
    bool refusedBefore = false;
    QHash<QString, QString> seen{};
};

// The stamps of the files as each receiver was last given them, kept in the program folder
// (GivenStore), so that a start sends no receiver a file it already holds. Each receiver has
// stamps of its own, so a clock that missed an upload (silent, disabled, added later) gets it
// on a later run while the clocks that took it are not sent it again.
//
// A file that could not be sent to a receiver at all (too many lines for it, a clock whose
// version does not read) is remembered until the program ends: it is not offered to that
// receiver again, and so not said again, until one of its sources changes.
class UploadFileTriggers {
public:
    explicit UploadFileTriggers(GivenStore& given);

    // Compares each source of `file` in the data folder with its stamp as `receiver` was last
    // given it; a missing source is no change, an older copy is one. Employee.txt brings the
    // employee source of export destination 0's format with it (TC-Employees.txt for KRONOS,
    // contacts.csv for SHIFTHARBOR).
    UploadFileCheck check(UploadFile file, const model::SettingsRecord& settings,
                          const QString& receiver);
    // Keeps the stamps `seen` by a check as those its receiver was given; false, with the
    // reason, when they could not be kept for the next start.
    bool record(const UploadFileCheck& seen, QString& failure);
    // The receiver could not be sent the sources `seen` by a check.
    void noteRefused(const UploadFileCheck& seen);

private:
    GivenStore& m_given;
    QHash<QString, QHash<QString, QString>> m_refused;
};

} // namespace kl::scheduler
