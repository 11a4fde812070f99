/*
 * Uploads the employees from the employee tables to the rostering service's contacts endpoint in
 * pages whose size the service sets through the X-Page-Size header, and collects its answer for
 * each row. blnAPIv1GetEmployeesPageSize turns on the JSON Accept and key authorization headers
 * for the call and reads the first page size; blnAPIv1ImportEmployees sets neither. The import
 * then posts page after page, takes the next size from each answer, decodes each returned row into
 * CloudEmployeeTable and writes one audit line for each row. ImportAudit keeps those lines in a
 * file readable by its owner alone, written only while the audit log is enabled.
 */
#include "cloud/cloud_rostering_import.h"

#include <QFile>

#include "base/value_helpers.h"
#include "cloud/cloud_requests.h"
#include "platform/clock.h"
#include "platform/http/url_text.h"
#include "platform/json/json_document.h"
#include "settings/data_paths.h"
#include "settings/last_run_file.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

QString contactsUrl(const CloudCall& call) {
    // The key is percent-encoded into the query, and authorizeWithKey also sends it as a header.
    return platform::http::joinUrl(call.link.APIEndPointURL,
                                   u"/ShiftharborV1/rest/Contacts/Employees"_s) +
           u"?API_key="_s + platform::http::percentEncoded(call.link.ConsumerKey);
}

// The import's audit file: the results name employees, so it is written only while the audit
// log is on, and readable by its owner alone.
class ImportAudit {
public:
    explicit ImportAudit(const command_run::FamilyServices& services)
        : m_errors(services.errors),
          m_path(settings::dataFilePath(services.settings, u"Import_contacts_audit.txt"_s)) {
        // Removed whatever the setting, so a run with the audit log off leaves no earlier results
        // behind.
        QFile::remove(m_path);
        if (!services.settings.AuditLogEnabled)
            return;
        QFile file(m_path);
        // NewOnly fails if the file exists again by now; then m_open stays false and no line is
        // written.
        m_open = file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                           QFile::ReadOwner | QFile::WriteOwner);
    }

    void line(const QString& text) {
        // Lines are dropped silently while the file is not open.
        if (m_open)
            settings::subAppendAuditFile(m_errors, m_path, text);
    }

private:
    base::ErrorReporter& m_errors;
    QString m_path;
    bool m_open = false;
};

QByteArray pageBody(const std::vector<model::EmployeeRecord>& employees, qsizetype first,
                    qsizetype count) {
    platform::json::JsonWriter body;
    for (qsizetype i = 0; i < count; ++i) {
        // The page's rows are numbered from 0 and not by position in employees: with first 50 and
        // count 25, employees 50 to 74 become Employees[0] to Employees[24].
        const model::EmployeeRecord& e = employees[std::size_t(first + i)];
        const QString at = u"Employees[%1]."_s.arg(i);
        body.setText(at + u"EmployeeFirstName"_s, e.FirstName);
        body.setText(at + u"EmployeeLastName"_s, e.LastName);
        body.setText(at + u"EmployeeCardNumber"_s, e.CardId);
        body.setText(at + u"EmployeeStatus"_s, e.Archived ? u"Archived"_s : u"Active"_s);
        body.setText(at + u"EmployeeMobile"_s, e.Mobile);
        body.setText(at + u"EmployeeUsername"_s, e.UserName);
        body.setText(at + u"PersonalEmail"_s, e.PersonalEmail);
        body.setFlag(at + u"IsMobileUser"_s, e.IsMobileUser);
        body.setFlag(at + u"UseJobCostingFeature"_s, e.UseJobCostingFeature);
        body.setText(at + u"GroupNames"_s, e.GroupNames);
        body.setText(at + u"TimeZone"_s, e.TimeZone);
        body.setText(at + u"Birthday"_s, e.Birthday);
    }
    return body.compactText();
}

model::EmployeeRecord resultRow(const platform::json::JsonReader& row) {
    const auto text = [&](const QString& path) {
        // Every field of the answer is URL-decoded before it is stored.
        return platform::http::urlDecoded(row.text(path));
    };
    model::EmployeeRecord result;
    result.ImportErrorCode = text(u"Error.ErrorCode"_s);
    result.ImportErrorValue = text(u"Error.Value"_s);
    result.ImportErrorReason = text(u"Error.Reason"_s);
    result.CardId = text(u"EmployeeCardNumber"_s);
    result.FirstName = text(u"EmployeeFirstName"_s);
    result.LastName = text(u"EmployeeLastName"_s);
    result.Status = text(u"EmployeeStatus"_s);
    result.UserName = text(u"EmployeeUsername"_s);
    result.PersonalEmail = text(u"PersonalEmail"_s);
    result.Birthday = text(u"Birthday"_s);
    return result;
}

QString auditLine(const model::EmployeeRecord& r, qsizetype number) {
    // A row with an error code is reported as failed, whatever other fields it carries.
    if (!r.ImportErrorCode.isEmpty())
        return u"Failed Import Row#%1 - Code:'%2' Value:'%3' Reason:'%4'"_s.arg(number).arg(
            r.ImportErrorCode, r.ImportErrorValue, r.ImportErrorReason);
    return u"Imported Row#%1 - %2 %3 %4 %5"_s.arg(number).arg(r.FirstName, r.LastName, r.CardId,
                                                              r.Status);
}

} // namespace

bool blnAPIv1GetEmployeesPageSize(CloudCall& call, qint32& pageSize) {
    // Zeroed first, so a failed call leaves 0, which the import refuses as no page size.
    pageSize = 0;
    call.requests.acceptJson();
    call.requests.authorizeWithKey();
    // The empty object is posted only to read the page size from the answer's header.
    if (!call.requests.postJson(contactsUrl(call), "{}"))
        return false;
    const std::optional<qint32> size = call.requests.lastHeaderNumber("X-Page-Size");
    // A size below 1 is refused, because the import loop could not advance with it.
    if (!size || *size < 1)
        return false;
    pageSize = *size;
    return true;
}

bool blnAPIv1ImportEmployees(CloudCall& call, qint32 pageSize) {
    const std::vector<model::EmployeeRecord>& employees =
        call.services.employeeTables.cloudUploadEmployees();
    std::vector<model::EmployeeRecord>& results = call.tables.CloudEmployeeTable;
    results.clear();
    ImportAudit audit(call.services);
    audit.line(u"Start Shiftharbor APIv1 Employee import @ "_s +
               base::strGeneralDateTime(platform::Clock::now()));
    const qsizetype total = qsizetype(employees.size());
    // With no employees the loop never runs, and the import returns true with an empty result
    // table.
    for (qsizetype sent = 0; sent < total;) {
        // Checked on every page, because each answer's header replaces pageSize and may set it to
        // 0.
        if (pageSize < 1) {
            audit.line(u"The service gave no page size; import stopped"_s);
            addNote(call.result, u"Error: the rostering service gave no page size"_s);
            return false;
        }
        // With a page size of 100 and 250 employees, the pages hold 100, 100 and 50.
        const qsizetype count = std::min<qsizetype>(pageSize, total - sent);
        const QByteArray body = pageBody(employees, sent, count);
        // Advanced before the post, so the progress line counts this page as well.
        sent += count;
        call.progress(u"Tempovant Cloud API - Upload %1 of %2 employees"_s.arg(sent).arg(total));
        const std::optional<platform::http::HttpResponse> answer =
            call.requests.postJson(contactsUrl(call), body);
        if (!answer) {
            // The result is replaced by the connection's error rather than given as a note.
            call.result = call.requests.lastError();
            return false;
        }
        const std::optional<qint32> nextSize = call.requests.lastHeaderNumber("X-Page-Size");
        if (!nextSize) {
            // A missing header ends the import with only an audit line, even though this page was
            // answered.
            audit.line(u"The answer has no X-Page-Size header; import stopped"_s);
            return false;
        }
        pageSize = *nextSize;
        const std::optional<platform::json::JsonReader> reply =
            platform::json::JsonReader::parse(answer->body);
        // A reply that is not JSON ends the import without a note or an audit line.
        if (!reply)
            return false;
        const qsizetype rows = reply->arraySize(u"Employees"_s);
        for (qsizetype i = 0; i < rows; ++i) {
            results.push_back(resultRow(reply->at(u"Employees[%1]"_s.arg(i))));
            // The row number counts every result so far, starting at 1, so it continues across
            // pages.
            audit.line(auditLine(results.back(), qsizetype(results.size())));
        }
    }
    return true;
}

} // namespace kl::cloud
