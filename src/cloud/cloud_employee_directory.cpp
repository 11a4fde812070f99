/*
 * Pulls the cloud's employee list through paged V2 GET requests into
 * call.tables.CloudEmployeeTable, clearing that table first. Before its Employees array is
 * appended, each page is checked for STOP, an answer, its paging headers and parseable JSON. A
 * page shorter than X-Page-Size ends the list. A non-empty page identical to the one before stops
 * the download as a loop.
 */
#include "cloud/cloud_employee_directory.h"

#include "base/status_lamps.h"
#include "cloud/cloud_requests.h"
#include "platform/json/json_document.h"

namespace kl::cloud {

namespace {

using namespace Qt::StringLiterals;

// Far more pages than any account fills; a service that pages on beyond it is not followed.
constexpr int MaxEmployeePages = 100'000;

// Copies five JSON fields into the record; the card number lands in CardId, and every other member
// keeps its default.
void readEmployee(const platform::json::JsonReader& element, model::EmployeeRecord& employee) {
    employee.EmployeeGUID = element.text(u"EmployeeGUID"_s);
    employee.FirstName = element.text(u"EmployeeFirstName"_s);
    employee.LastName = element.text(u"EmployeeLastName"_s);
    employee.CardId = element.text(u"EmployeeCardNumber"_s);
    employee.Status = element.text(u"EmployeeStatus"_s);
}

} // namespace

bool blnAPIvV2GetEmployees(CloudCall& call) {
    std::vector<model::EmployeeRecord>& table = call.tables.CloudEmployeeTable;
    table.clear();
    call.requests.acceptJson();
    QString previousPage;
    for (int page = 1; page <= MaxEmployeePages; ++page) {
        if (call.cancel.stopped()) {
            addNote(call.result, u"Download stopped"_s);
            return false;
        }
        call.services.lamps.subShowCloudSendLight();
        const QString reply = call.requests.getText(cloudRequestUrl(
            call.link.APIEndPointURL, CloudApiVersion::V2, u"Employees"_s, u"Employees"_s,
            call.link.ConsumerKey, {{u"Page"_s, QString::number(page)}}));
        // With no answer at all, the result text is replaced by the request's error rather than
        // appended to.
        if (!call.requests.answered()) {
            call.result = call.requests.lastError();
            return false;
        }
        const bool taken = tookAnswer(call);
        const std::optional<qint32> pageSize = call.requests.lastHeaderNumber("X-Page-Size");
        const std::optional<platform::json::JsonReader> document =
            platform::json::JsonReader::parse(reply.toUtf8());
        if (!taken || !pageSize || !call.requests.lastHeaderNumber("X-Total-Count") || !document)
            return false;
        call.services.lamps.subShowCloudReceiveLight();
        const qsizetype count = document->arraySize(u"Employees"_s);
        // The comparison runs only when the page holds employees, so an empty repeat still ends
        // below as a short page.
        if (count > 0 && reply == previousPage) {
            addNote(call.result, u"Error: the cloud sent page %1 again"_s.arg(page - 1));
            return false;
        }
        for (qsizetype i = 0; i < count; ++i) {
            model::EmployeeRecord employee;
            readEmployee(document->at(u"Employees[%1]"_s.arg(i)), employee);
            table.push_back(employee);
        }
        // The page size is checked after the page's employees were appended, so those employees
        // stay in the table even on this failure.
        if (*pageSize < 1) {
            addNote(call.result, u"Error: the cloud gave no page size"_s);
            return false;
        }
        // With a page size of 50, a page of 50 asks for the next page and a page of 37 ends the
        // list; a total that is an exact multiple of 50 ends on an empty page.
        if (count < *pageSize)
            return true;
        previousPage = reply;
    }
    addNote(call.result, u"Error: more than %1 pages of employees"_s.arg(MaxEmployeePages));
    return false;
}

} // namespace kl::cloud
