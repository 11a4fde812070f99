#pragma once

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

// One object of a flat reply: its members by key in lower case, the later of two equal keys
// standing.
using FlatObject = QHash<QString, QString>;

// Reads a reply of flat objects by splitting its text: every "}" ends an object, braces,
// brackets and double quotes are dropped, "," separates members and the first ":" of a member
// separates key from value; neither is trimmed. Nothing for an empty reply.
std::vector<FlatObject> flatReplyObjects(const QString& reply);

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

// Writes the employees of an upload reply into `table` from `first` on; `count` gets the
// number of objects read. The reading ends at the end of the table.
void subDeconstructAndUpdateCloudEmployees(const QString& reply,
                                           std::vector<model::EmployeeRecord>& table,
                                           qsizetype first, qint32& count);
// The same for job costings; a level that is no whole 16-bit number ends the reading there.
void subDeconstructAndUpdateCloudJobCosting(const QString& reply,
                                            std::vector<model::JobRecord>& table, qsizetype first,
                                            qint32& count);

// Appends the jobs of one page of the job list to `jobs`; `count` gets how many were read. A
// job whose level is no whole 16-bit number ends the reading there, uncounted.
void subDeconstructCloudJobs(const QString& reply, std::vector<model::JobRecord>& jobs,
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
