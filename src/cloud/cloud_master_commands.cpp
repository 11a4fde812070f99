#include "cloud/cloud_master_commands.h"

#include <QDir>
#include <QFile>

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "cloud/cloud_data_files.h"
#include "cloud/cloud_employee_directory.h"
#include "cloud/cloud_master_messages.h"
#include "cloud/cloud_requests.h"
#include "cloud/cloud_rostering_import.h"
#include "platform/json/json_document.h"
#include "settings/data_paths.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

// The page counter of the job list: a service that pages on beyond it is not followed.
constexpr int MaxJobPages = 32767;

QString jobCostingsUrl(const CloudCall& call, const QString& resource,
                       const QList<QueryParameter>& parameters = {}) {
    return callUrl(call, u"JobCostings"_s, resource, parameters);
}

QString dataFile(const CloudCall& call, const QString& fileName) {
    return settings::dataFilePath(call.services.settings, fileName);
}

// Deletes `fileName` of the data folder when it is there; false, as a run-time failure of the
// call, when it stays.
bool removeDataFile(CloudCall& call, const QString& fileName) {
    const QString path = dataFile(call, fileName);
    if (!QFile::exists(path) || QFile::remove(path))
        return true;
    call.runError =
        CloudRunError{base::ErrorNumber::PathFileAccess, u"Cannot delete %1"_s.arg(path)};
    return false;
}

// Why batch `batch` of `batches` failed: the missing answer or its status.
QString batchFailure(const CloudCall& call, qsizetype batch, qsizetype batches) {
    const QString reason = call.requests.answered() ? u"status %1"_s.arg(call.requests.lastStatus())
                                                    : call.requests.lastError();
    return u"Error: batch %1 of %2 failed (%3)"_s.arg(batch).arg(batches).arg(reason);
}

// Why the answer `reply` to a batch of `entries` entries is not the cloud's account of them: a
// page, no list, or another number of entries. Empty, with its entries in `answer`, when it is.
QString unmatchedAnswer(const QString& reply, qint32 entries, std::vector<FlatObject>& answer) {
    if (const QString fault = pageAnswer(reply.toUtf8()); !fault.isEmpty())
        return u"the cloud answered 200 with "_s + fault;
    std::optional<std::vector<FlatObject>> objects = replyObjects(reply.toUtf8());
    if (!objects)
        return u"the cloud answered 200 with no list of entries ("_s + shownAnswer(reply.toUtf8()) +
               u')';
    if (qsizetype(objects->size()) != entries)
        return u"the cloud answered %1 entries for the %2 sent"_s.arg(objects->size()).arg(entries);
    answer = std::move(*objects);
    return {};
}

// Uploads `table` in batches from the start: each body is built by `body`, posted to `url`
// and its answer, one entry for each entry sent, written back by `update`, which says why an
// answer is not the cloud's account of the batch.
template <typename Record>
bool uploadInBatches(CloudCall& call, std::vector<Record>& table, const QString& url,
                     QByteArray (*body)(const std::vector<Record>&, qsizetype, qint32&),
                     QString (*update)(const std::vector<FlatObject>&, std::vector<Record>&,
                                       qsizetype)) {
    const qsizetype batches = (qsizetype(table.size()) + MasterBatchSize - 1) / MasterBatchSize;
    for (qsizetype offset = 0; offset < qsizetype(table.size());) {
        if (call.cancel.stopped()) {
            addNote(call.result, u"Upload stopped"_s);
            return false;
        }
        call.services.lamps.subShowCloudSendLight();
        qint32 entries = 0;
        const QByteArray batch = body(table, offset, entries);
        const std::optional<QString> reply = postAccepted(call, url, batch);
        if (!reply) {
            addNote(call.result, batchFailure(call, offset / MasterBatchSize + 1, batches));
            return false;
        }
        std::vector<FlatObject> answer;
        QString unmatched = unmatchedAnswer(*reply, entries, answer);
        if (unmatched.isEmpty())
            unmatched = update(answer, table, offset);
        if (!unmatched.isEmpty()) {
            addNote(call.result, u"Error: "_s + unmatched);
            return false;
        }
        offset += entries;
    }
    return true;
}

// Reads the jobs of `levels` the cloud serves, page by page, into `jobs`; false when the list
// did not come whole.
bool readJobPages(CloudCall& call, const QString& levels, std::vector<model::JobRecord>& jobs) {
    QString previousPage;
    for (int page = 1;; ++page) {
        if (call.cancel.stopped()) {
            addNote(call.result, u"Download stopped"_s);
            return false;
        }
        if (page > MaxJobPages) {
            addNote(call.result, u"Error: more than %1 pages of jobs"_s.arg(MaxJobPages));
            return false;
        }
        call.services.lamps.subShowCloudSendLight();
        QList<QueryParameter> query{{u"JobActivityLevel"_s, levels}};
        if (page > 1)
            query << QueryParameter{u"Page"_s, QString::number(page)};
        const QString reply = call.requests.getText(jobCostingsUrl(call, u"JobCostings"_s, query));
        // A page, or an empty body, would read as an empty list and end it.
        if (!tookAnswer(call, u"job page %1"_s.arg(page)))
            return false;
        call.services.lamps.subShowCloudReceiveLight();
        qint32 count = 0;
        const std::optional<qsizetype> entries =
            subDeconstructCloudJobs(reply.toUtf8(), jobs, count);
        if (!entries) {
            addNote(call.result,
                    u"Error: job page %1 was answered 200 with no job list (%2)"_s.arg(page).arg(
                        shownAnswer(reply.toUtf8())));
            return false;
        }
        // Entries of which not one is a job are no list the download can be sure of.
        if (count == 0 && *entries > 0) {
            addNote(call.result,
                    u"Error: job 1 of page %1 carries no whole JobActivityLevel"_s.arg(page));
            return false;
        }
        if (count < MasterBatchSize)
            break;
        if (reply == previousPage) {
            addNote(call.result, u"Error: the cloud sent page %1 again"_s.arg(page - 1));
            return false;
        }
        previousPage = reply;
    }
    return true;
}

bool downloadJobList(CloudCall& call, const QString& levels, const QString& closingWords,
                     bool (*write)(const command_run::FamilyServices&)) {
    std::vector<model::JobRecord> jobs;
    const bool read = readJobPages(call, levels, jobs);
    const std::size_t count = jobs.size();
    // The job list holds what came, a part of it too, from now on.
    call.services.jobAndModelLists.keepJobs(std::move(jobs));
    if (!read)
        return false;
    if (!write(call.services)) {
        addNote(call.result, u"Error: the list could not be written"_s);
        return false;
    }
    addNote(call.result, u"Downloaded (%1)%2"_s.arg(count).arg(closingWords));
    return true;
}

QByteArray jobsBody(const std::vector<model::JobRecord>& jobs, qsizetype first, qint32& entries) {
    QList<QByteArray> written;
    for (qsizetype k = first; k < qsizetype(jobs.size()) && written.size() < MasterBatchSize; ++k) {
        platform::json::JsonWriter entry;
        entry.setText(u"Name"_s, jobs[std::size_t(k)].Name);
        entry.setText(u"Number"_s, jobs[std::size_t(k)].JobNumber);
        written << entry.compactText();
    }
    entries = qint32(written.size());
    return '[' + written.join(',') + ']';
}

} // namespace

bool runUploadJobs(CloudCall& call) {
    const std::vector<model::JobRecord>& jobs = call.services.jobAndModelLists.jobs();
    if (jobs.empty())
        return false;
    // Neither answer is read, but a page (a proxy's or router's) is not the service's: what
    // came is said.
    call.requests.getBody(jobCostingsUrl(call, u"ArchiveActiveJobs"_s),
                          platform::http::AnswerRead::StatusOnly);
    if (!tookAnswer(call, u"ArchiveActiveJobs"_s))
        return false;
    call.services.lamps.subShowCloudReceiveLight();
    const QString url = jobCostingsUrl(call, u"UpdateJobs"_s);
    const qsizetype batches = (qsizetype(jobs.size()) + MasterBatchSize - 1) / MasterBatchSize;
    for (qsizetype offset = 0; offset < qsizetype(jobs.size());) {
        qint32 entries = 0;
        const QByteArray body = jobsBody(jobs, offset, entries);
        const std::optional<QString> answer = postAccepted(call, url, body);
        if (!answer) {
            addNote(call.result, batchFailure(call, offset / MasterBatchSize + 1, batches));
            return false;
        }
        if (const QString fault = pageAnswer(answer->toUtf8()); !fault.isEmpty()) {
            addNote(call.result, u"Error: batch %1 of %2 was answered 200 with %3"_s
                                     .arg(offset / MasterBatchSize + 1)
                                     .arg(batches)
                                     .arg(fault));
            return false;
        }
        offset += entries;
    }
    addNote(call.result, u"Uploaded (%1) Jobs"_s.arg(jobs.size()));
    return true;
}

bool runDownloadJobsFromCloud(CloudCall& call) {
    return downloadJobList(call, u"2,3,4,5"_s, u" Jobs"_s, blnWriteJobCostingFile);
}

bool runDownloadDepartmentsFromCloud(CloudCall& call) {
    return downloadJobList(call, u"1"_s, u" Departments"_s, blnWriteDepartmentFile);
}

bool runDownloadEmployeesFromCloud(CloudCall& call) {
    call.services.lamps.subShowCloudSendLight();
    if (!blnAPIvV2GetEmployees(call))
        return false;
    std::vector<model::EmployeeRecord> employees;
    for (const model::EmployeeRecord& cloud : call.tables.CloudEmployeeTable) {
        model::EmployeeRecord employee;
        employee.CardId = cloud.CardId;
        employee.Name = cloud.FirstName;
        employee.LastName = cloud.LastName;
        employees.push_back(employee);
    }
    const std::size_t count = employees.size();
    call.services.employeeTables.keepEmployees(std::move(employees));
    if (!blnWriteEmployeeFile(call.services)) {
        addNote(call.result, u"Error: Employee.txt could not be written"_s);
        return false;
    }
    addNote(call.result, u"Downloaded (%1) Employees"_s.arg(count));
    return true;
}

bool runUploadJobCostingsToCloud(CloudCall& call) {
    std::vector<model::JobRecord>& costings = call.tables.JobCostingTable;
    if (QFile::exists(dataFile(call, u"JOBCostingToCloud.txt"_s)))
        blnGetJobCostingsToCloudDetails(call.services, costings);
    if (!removeDataFile(call, u"JobCostingFromCloud.txt"_s) || costings.empty())
        return false;
    if (!uploadInBatches(call, costings, jobCostingsUrl(call, u"JobCostings"_s),
                         subConstructCloudJobCostingBody, subDeconstructAndUpdateCloudJobCosting))
        return false;
    if (!blnWritePacketToJobCostingFromCloudFile(call.services, costings)) {
        addNote(call.result, u"Error: JobCostingFromCloud.txt could not be written"_s);
        return false;
    }
    call.result += u"Upload Complete"_s;
    return true;
}

namespace {

// Command 23 where the primary export goes to the rostering service: its contacts file is
// converted and sent to the service's contact import.
bool uploadToRostering(CloudCall& call) {
    if (!call.services.employeeTables.convertRosteringContacts())
        return false;
    if (call.services.employeeTables.cloudUploadEmployees().empty()) {
        call.result += u"Upload Complete"_s;
        return true;
    }
    qint32 pageSize = 0;
    if (!blnAPIv1GetEmployeesPageSize(call, pageSize) || !blnAPIv1ImportEmployees(call, pageSize))
        return false;
    call.result += u"Upload Employees to Cloud Complete"_s;
    return true;
}

} // namespace

bool runUploadEmployeesToCloud(CloudCall& call) {
    if (call.services.settings.TransFileFormat[0].compare(u"SHIFTHARBOR"_s, Qt::CaseInsensitive) ==
        0)
        return uploadToRostering(call);
    // The employees of EmployeesToCloud.txt, updated with what the cloud answers for them.
    std::vector<model::EmployeeRecord> employees;
    const bool found = QFile::exists(dataFile(call, u"EmployeesToCloud.txt"_s));
    const QString unread =
        found ? blnGetEmployeesToCloudDetails(call.services, employees) : QString();
    if (!unread.isEmpty()) {
        call.result += u"File (EmployeesToCloud.txt) not read"_s;
        call.downloadFailure = unread + u": nothing sent"_s;
        return false;
    }
    if (!removeDataFile(call, u"EmployeesFromCloud.txt"_s))
        return false;
    // Nothing was sent: a missing file is a failure that names it, an empty one leaves
    // nothing to do.
    if (!found) {
        call.result += u"No file (EmployeesToCloud.txt) found"_s;
        call.downloadFailure = u"no upload file %1: nothing sent"_s.arg(
            QDir::toNativeSeparators(dataFile(call, u"EmployeesToCloud.txt"_s)));
        return false;
    }
    if (employees.empty()) {
        call.result += u"No employees in file (EmployeesToCloud.txt)"_s;
        call.nothingToSend = u"Nothing to send: EmployeesToCloud.txt holds no employees"_s;
        return true;
    }
    if (!uploadInBatches(call, employees, callUrl(call, u"Employees"_s, u"Employees"_s),
                         subConstructCloudEmployeeBody, subDeconstructAndUpdateCloudEmployees))
        return false;
    if (!blnWritePacketToEmployeeFromCloudFile(call.services, employees)) {
        addNote(call.result, u"Error: EmployeesFromCloud.txt could not be written"_s);
        return false;
    }
    call.result += u"Upload Complete"_s;
    return true;
}

} // namespace kl::cloud
