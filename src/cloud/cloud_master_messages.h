#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "command_run/family_services.h"
#include "model/data_records.h"
#include "model/employee_record.h"

namespace kl::cloud {

using model::EmployeeRecord;
using model::JobRecord;

// The most employees or job costings one upload body carries.
constexpr qsizetype MasterBatchSize = 100;

// One object of a reply of flat objects: its members by key in lower case, each as text (a
// number as the service wrote it, null empty), the later of two keys alike but for letter case
// standing.
using FlatObject = QHash<QString, QString>;

// The objects of a reply that is a JSON array of flat objects, in its order, read as JSON: blanks,
// line breaks and member order change nothing, and a raw line break or tab a careless service
// leaves inside a text reads as that character. An element that is no object has no members.
// Nothing when the reply is no JSON array (an empty body, an error object).
std::optional<std::vector<FlatObject>> replyObjects(const QByteArray& reply);

// `value` without commas, line breaks and other control characters, so that a value from the
// cloud written into a comma-separated file line stays one field of one line.
QString plainField(const QString& value);

// The upload body of the employees of `table` from `first` on, at most MasterBatchSize of
// them; `entries` gets their number. Every value is escaped as JSON requires.
QByteArray subConstructCloudEmployeeBody(const std::vector<model::EmployeeRecord>& table,
                                         qsizetype first, qint32& entries);
// The same for job costings, the activity level written as quoted decimal text.
QByteArray subConstructCloudJobCostingBody(const std::vector<model::JobRecord>& table,
                                           qsizetype first, qint32& entries);

// Writes the answer `answer` to the employees of `table` sent from `first` on, one entry for
// each of them, back into those employees. Each entry answers the employee sent with the card
// number it carries, or, carrying none, the employee sent at its place. Empty when every entry
// answers an employee of its own with an EmployeeID, no two employees given one the service did
// not have for both; else why not ("entry 2 of the cloud's answer carries no EmployeeID"), with
// nothing written back.
QString subDeconstructAndUpdateCloudEmployees(const std::vector<FlatObject>& answer,
                                              std::vector<model::EmployeeRecord>& table,
                                              qsizetype first);
// The same for job costings, each entry the job costing sent at its place; a level that is no
// whole 16-bit number is why not.
QString subDeconstructAndUpdateCloudJobCosting(const std::vector<FlatObject>& answer,
                                               std::vector<model::JobRecord>& table,
                                               qsizetype first);

// Appends the jobs of one page of the job list to `jobs`; `count` gets how many were read. A
// job whose level is no whole 16-bit number ends the reading there, uncounted. The number of
// entries the page holds, jobs or not; nothing, nothing read, when the page is no JSON array:
// no job list at all.
std::optional<qsizetype> subDeconstructCloudJobs(const QByteArray& reply,
                                                 std::vector<model::JobRecord>& jobs,
                                                 qint32& count);

// Fill the table from EmployeesToCloud.txt (JOBCostingToCloud.txt) of the data folder: a
// header line names the five columns in any order and letter case, then one line per entry.
// Lines of fewer than five fields are skipped. A missing file leaves the table empty. The
// employees' reader gives why a file that is there was not read (refused, in use), else empty.
QString blnGetEmployeesToCloudDetails(const command_run::FamilyServices& services,
                                      std::vector<model::EmployeeRecord>& table);
void blnGetJobCostingsToCloudDetails(const command_run::FamilyServices& services,
                                     std::vector<model::JobRecord>& table);

// Replace EmployeesFromCloud.txt (JobCostingFromCloud.txt) of the data folder with a header
// line and one line per entry; false, reported, when it cannot be written.
bool blnWritePacketToEmployeeFromCloudFile(const command_run::FamilyServices& services,
                                           const std::vector<model::EmployeeRecord>& table);
bool blnWritePacketToJobCostingFromCloudFile(const command_run::FamilyServices& services,
                                             const std::vector<model::JobRecord>& table);

} // namespace kl::cloud
