#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "devices/r7/r7_request.h"
#include "model/data_records.h"
#include "model/employee_record.h"

namespace kl::platform::json {
class JsonWriter;
}

namespace kl::devices::r7 {

// How one kind of list goes out in pages of JSON posts.
struct PagedPost {
    QString procedure;
    QString path;     // "/API/Employees"
    QString doneText; // "Upload Employees OK"
    bool logged;      // request and reply lines in the audit log
    qsizetype count;
    // Writes record `index` as element `position` of the page.
    std::function<void(platform::json::JsonWriter& page, qsizetype index, qsizetype position)>
        write;
    // The page's records for the audit log, from `first` to `last`.
    std::function<QString(qsizetype first, qsizetype last)> describe;
    // STOP ends the posting after the page under way.
    bool stoppable = false;
    // Shows page `page` of `total` answered 200, after which `sent` records have gone.
    std::function<void(qint32 page, qint32 total, qsizetype sent)> showAccepted;
};

// Posts `post.count` records in pages of `pageSize`, each page's array from element 0. A
// refused or unanswered page shows its reason and the pages after it still go. True, with
// `post.doneText`, only when the clock's status took every page (tookByStatus);
// else false with the first page's reason. False without a request for no records or a page
// size below 1.
bool postPages(R7Call& call, const PagedPost& post, qint32 pageSize);

// The employees in pages of PaginationSize as JSON posts to /API/Employees: {"Employees":
// [{"CardID", "FirstName", "LastName", "Message"}, ...]}, each page's array from element 0.
// A page answered 200 shows "Page <n> of <total>"; a refused or unanswered page shows its
// reason and the pages after it still go. True, with "Upload Employees OK", only when every
// page was answered as postPages takes it; else false with the first page's reason. A page size
// outside 1 to 50 is refused before any request; STOP ends the posting after the page under way
// (false, the result text as it was). Pages are logged as counts, cards and sizes: no names.
bool blnR7PostEmployees(R7Call& call, const std::vector<model::EmployeeRecord>& employees);

// The jobs in the same way to /API/Jobs: {"Jobs": [{"JobID", "Name", "ActivityLevel" (as
// text), "TriggerNext" (true/false)}, ...]}; "Upload Jobs OK".
bool blnR7PostJobs(R7Call& call, const std::vector<model::JobRecord>& jobs);

// One employee's profile to /API/Employees: CardID, Pin, Type, SpecialUser and, with
// registered fingers, "BioTemplates" with finger "1" and, from two on, "2" (never more). An
// empty card sends nothing: false with "Error no CardID detected!". True, with "Upload
// Employee OK", for a 200; false with the reason for anything else. Logged as card, template
// count and sizes: no Pin, no templates.
bool blnR7PostEmployeeProfile(R7Call& call, const model::EmployeeRecord& employee);

} // namespace kl::devices::r7
