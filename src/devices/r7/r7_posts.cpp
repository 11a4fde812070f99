/*
 * Sends lists and single profiles to the clock as JSON posts. postPages drives the paging:
 * PagedPost::write puts each record at its position within the page, and sendPage sends the page
 * once it is full or the records run out. The first failure is kept while later pages still go.
 * postListPages takes the page size from the settings, wires the "Page n of m" display and hands
 * over to postPages; the employee and job posts only supply the writer, the describer and the
 * texts. The profile post builds one body for one employee and judges it by its status alone.
 */
#include "devices/r7/r7_posts.h"

#include <algorithm>
#include <functional>

#include <QStringList>

#include "base/clock_message.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "platform/event_pump.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

QString pageFailure(const R7Reply& reply) {
    // This is the refusal when the clock answered, else why nothing answered.
    return reply.answered ? refusalText(reply) : noAnswerText(reply);
}

// Sends one page; false, with the reason in `failure`, unless the clock answered 200.
bool sendPage(R7Call& call, const PagedPost& post, const QByteArray& body, qint32 page,
              qint32 total, qsizetype sent, const QString& description, QString& failure) {
    // Job posts pass logged false, so their pages leave no request or reply lines.
    if (post.logged)
        logR7(call.services.log, u">>> "_s + description + u", %1 bytes"_s.arg(body.size()));
    const R7Reply reply = r7PostJson(call, post.path, body);
    if (!reply.answered) {
        logR7Failure(call.services.log, post.procedure, reply);
        failure = pageFailure(reply);
        return false;
    }
    if (post.logged)
        logR7(call.services.log, u"<<< %1 - %2 bytes"_s.arg(reply.status).arg(reply.body.size()));
    // A page is taken by the clock's status; a web page of something else on the clock's
    // address says nothing of it.
    if (tookByStatus(reply, failure)) {
        post.showAccepted(page, total, sent);
        return true;
    }
    // A refused page is shown with the clock's name at once, and its reason still goes back to
    // postPages.
    call.session.reporter.progress(base::clockMessage(call.session.clock, failure));
    return false;
}

} // namespace

bool postPages(R7Call& call, const PagedPost& post, qint32 pageSize) {
    // No records or a page size below 1 returns false before any request, with the result text
    // untouched.
    if (post.count <= 0 || pageSize <= 0)
        return false;
    // This rounds up: 7 records in pages of 3 give (7 + 2) / 3 = 3 pages.
    const qint32 total = qint32((post.count + pageSize - 1) / pageSize);
    QString firstFailure;
    platform::json::JsonWriter page;
    qint32 pageNumber = 1;
    qsizetype first = 0;
    for (qsizetype index = 0; index < post.count; ++index) {
        // The position restarts at 0 for each page, so every page's array starts at element 0.
        post.write(page, index, index - first);
        const bool last = index + 1 == post.count;
        // With 7 records and a page size of 3, pages go after indexes 2, 5 and 6, holding 3, 3 and
        // 1 records.
        if (last || index - first + 1 == pageSize) {
            QString pageError;
            const QString description =
                u"Page %1 of %2: "_s.arg(pageNumber).arg(total) + post.describe(first, index);
            if (!sendPage(call, post, page.compactText(), pageNumber, total, index + 1, description,
                          pageError) &&
                firstFailure.isEmpty())
                firstFailure = pageError;
            // The writer is cleared so the next page does not carry the records already sent.
            page.clear();
            ++pageNumber;
            first = index + 1;
        }
        // STOP is checked after every record except the last, so records written into a page not
        // yet sent are never posted. The result text then stays as it was.
        if (!last && post.stoppable && call.session.stopped())
            return false;
    }
    // Any failed page outweighs the pages that were taken.
    if (!firstFailure.isEmpty()) {
        call.resultText = firstFailure;
        return false;
    }
    call.resultText = post.doneText;
    return true;
}

namespace {

// Employees and jobs go in pages of PaginationSize, each accepted page shown as "Page n of m".
bool postListPages(R7Call& call, PagedPost post) {
    platform::pumpEvents();
    // This is the default that r7PageSize starts from; a PaginationSize it refuses ends the post
    // before any request, with its reason.
    qint32 pageSize = LargestPage;
    QString failure;
    if (!r7PageSize(call.services.settings.PaginationSize, pageSize, failure)) {
        call.resultText = failure;
        return false;
    }
    // `post` is a copy, so setting showAccepted here leaves the caller's value alone. The count of
    // records sent is not shown.
    post.showAccepted = [&call](qint32 page, qint32 total, qsizetype) {
        showR7Progress(call, u"   Page %1 of %2"_s.arg(page).arg(total));
    };
    return postPages(call, post, pageSize);
}

// Only the lengths of the template texts are logged. Example: card 42 with templates of 800 and
// 812 characters gives "profile of card 42, 2 templates (800, 812 characters)".
QString profileSummary(const model::EmployeeRecord& employee, qint32 templates) {
    QStringList sizes;
    for (qint32 slot = 0; slot < templates; ++slot)
        sizes << QString::number(employee.BioTemplateImage[size_t(slot)].size());
    return u"profile of card "_s + employee.CardId + u", %1 templates"_s.arg(templates) +
           (sizes.isEmpty() ? QString() : u" ("_s + sizes.join(u", "_s) + u" characters)"_s);
}

} // namespace

bool blnR7PostEmployees(R7Call& call, const std::vector<model::EmployeeRecord>& employees) {
    // `position` indexes the element within the current page, while `index` picks the record from
    // the whole list.
    const auto write = [&](platform::json::JsonWriter& page, qsizetype index, qsizetype position) {
        const model::EmployeeRecord& employee = employees[size_t(index)];
        const QString element = u"Employees[%1]."_s.arg(position);
        page.setText(element + u"CardID"_s, employee.CardId);
        page.setText(element + u"FirstName"_s, employee.FirstName);
        page.setText(element + u"LastName"_s, employee.LastName);
        page.setText(element + u"Message"_s, employee.Message);
    };
    // The audit line names the page's cards by CardId only, so names and messages stay out of the
    // log.
    const auto describe = [&](qsizetype first, qsizetype last) {
        QStringList cards;
        for (qsizetype index = first; index <= last; ++index)
            cards << employees[size_t(index)].CardId;
        return u"%1 employees, cards "_s.arg(last - first + 1) + cards.join(u", "_s);
    };
    // The fields follow PagedPost's order: procedure, path, done text, logged, count, writer,
    // describer, stoppable, and an empty showAccepted that postListPages fills in.
    return postListPages(call, {u"blnR7PostEmployees"_s,
                                u"/API/Employees"_s,
                                u"Upload Employees OK"_s,
                                true,
                                qsizetype(employees.size()),
                                write,
                                describe,
                                true,
                                {}});
}

bool blnR7PostJobs(R7Call& call, const std::vector<model::JobRecord>& jobs) {
    const auto write = [&](platform::json::JsonWriter& page, qsizetype index, qsizetype position) {
        const model::JobRecord& job = jobs[size_t(index)];
        const QString element = u"Jobs[%1]."_s.arg(position);
        page.setText(element + u"JobID"_s, job.JobNumber);
        page.setText(element + u"Name"_s, job.Name);
        // ActivityLevel goes as text, while TriggerNext goes as a JSON flag.
        page.setText(element + u"ActivityLevel"_s, QString::number(job.ActivityLevel));
        page.setFlag(element + u"TriggerNext"_s, job.TriggerNext);
    };
    const auto describe = [](qsizetype first, qsizetype last) {
        return u"%1 jobs"_s.arg(last - first + 1);
    };
    // Jobs are posted unlogged but can still be stopped, like the employees.
    return postListPages(call, {u"blnR7PostJobs"_s,
                                u"/API/Jobs"_s,
                                u"Upload Jobs OK"_s,
                                false,
                                qsizetype(jobs.size()),
                                write,
                                describe,
                                true,
                                {}});
}

bool blnR7PostEmployeeProfile(R7Call& call, const model::EmployeeRecord& employee) {
    platform::pumpEvents();
    const QString procedure = u"blnR7PostEmployeeProfile"_s;
    // An empty card sends nothing, because the clock keys the profile on CardID.
    if (employee.CardId.isEmpty()) {
        call.resultText = u"Error no CardID detected!"_s;
        logR7(call.services.log, procedure + u" Error no CardID detected!"_s);
        return false;
    }
    // This caps the templates at two slots: a count of 3 sends 2, and a negative count sends none.
    const qint32 templates = std::clamp(employee.Ansi378PlusCount, 0, 2);
    platform::json::JsonWriter body;
    body.setText(u"Employees[0].CardID"_s, employee.CardId);
    body.setText(u"Employees[0].Pin"_s, employee.Pin);
    body.setText(u"Employees[0].Type"_s, employee.UserType);
    body.setFlag(u"Employees[0].SpecialUser"_s, employee.SpecialUser);
    for (qint32 slot = 0; slot < templates; ++slot) {
        const QString element = u"Employees[0].BioTemplates[%1]."_s.arg(slot);
        // Finger numbers start at 1 while slots start at 0.
        body.setText(element + u"Finger"_s, QString::number(slot + 1));
        body.setText(element + u"Image"_s, employee.BioTemplateImage[size_t(slot)]);
    }
    const QByteArray text = body.compactText();
    // The log line is built by profileSummary, so the Pin and the template images never reach it.
    logR7(call.services.log,
          u">>> "_s + profileSummary(employee, templates) + u", %1 bytes"_s.arg(text.size()));
    const R7Reply reply = r7PostJson(call, u"/API/Employees"_s, text);
    if (!reply.answered) {
        logR7Failure(call.services.log, procedure, reply);
        call.resultText = pageFailure(reply);
        return false;
    }
    logR7(call.services.log, u"<<< %1 - %2 bytes"_s.arg(reply.status).arg(reply.body.size()));
    // On failure, tookByStatus has already written the reason into the result text; success
    // replaces it below.
    if (!tookByStatus(reply, call.resultText))
        return false;
    call.resultText = u"Upload Employee OK"_s;
    return true;
}

} // namespace kl::devices::r7
