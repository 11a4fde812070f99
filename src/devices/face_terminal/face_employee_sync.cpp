/*
 * Reads the persons a face terminal holds and sends it the employees it lacks or holds under
 * another name. PersonRead pages through /person/findByPage and collects each person's id and
 * name. markEmployees then stamps each employee's Status by matching CardId.
 * blnUface_UploadEmployees sends the "U" employees as updates and the empty-status ones as
 * creates, one POST per person through postPerson. The Status strings are state shared between the
 * steps: markEmployees and holdBackBeyond write them and sendMarked filters on them, so holding
 * back must come after marking and before sending.
 */
#include "devices/face_terminal/face_employee_sync.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "base/value_helpers.h"
#include "command_run/run_session.h"
#include "platform/event_pump.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

// These are the status markers on EmployeeRecord. New is a null QString, which compares equal to
// an empty Status, so records with an empty Status are the ones sent as creates.
const QString Changed = u"U"_s;
const QString Same = u"S"_s;
const QString New;
// To be sent by a later part of the upload.
const QString Later = u"L"_s;

// This is the number of persons asked for per page, and also the divisor for the page count shown
// in progress.
constexpr qint32 PageLength = 100;
// Pages in a row that fail, come back empty or bring no person not met before are asked for
// this often at most, so a terminal that keeps refusing, or serves the same persons again on
// every page, cannot hold the run for ever.
constexpr int PageAttempts = 3;

const QString ReadProcedure = u"blnUface_GetEmployees"_s;

// "<n> <noun>", with an "s" unless n is 1.
QString counted(qsizetype count, const QString& noun) {
    // Traced: counted(1, "Employee") gives "1 Employee"; counted(0, "Employee") gives "0
    // Employees".
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : u"s"_s);
}

void showProgress(FaceCall& call, const QString& text) {
    showFaceProgress(call, u"   "_s + text);
}

// A page's reply line: its size and total, never the names it carries.
QString pageSummary(const FaceReply& reply) {
    if (reply.status != 200)
        return QString::fromUtf8(reply.body);
    return u"personInfos: %1, total: %2"_s.arg(reply.json.arraySize(u"data.personInfos"_s))
        .arg(reply.json.text(u"data.pageInfo.total"_s));
}

QString pageQuery(const FaceCall& call, qint32 index) {
    // The index counts pages from 0. It advances only after a page whose total could be read.
    return u"/person/findByPage?"_s + passQuery(call) + u"&personId=-1&length="_s +
           QString::number(PageLength) + u"&index="_s + QString::number(index);
}

// Reads the pages one by one; see blnUface_GetEmployees.
class PersonRead {
public:
    PersonRead(FaceCall& call, std::vector<model::EmployeeRecord>& persons)
        : m_call(call), m_persons(persons) {}

    // The loop ends in three ways: when the persons gathered reach the total the latest page
    // reported, when m_attempts reaches PageAttempts, or when STOP is seen. A STOP seen at the top
    // of the loop still lets that one page be read. Example: a total of 250 takes pages 0, 1 and 2
    // and ends at 250 persons.
    bool run() {
        m_persons.clear();
        showProgress(m_call, u"Collating Employees..."_s);
        bool more = true;
        while (more) {
            if (stopped())
                more = false;
            if (!readPage())
                return false;
            // m_pageRead keeps the zero total held before any page from ending the loop at once. A
            // terminal that reports a total of 0 completes after its first page.
            if (m_pageRead && qint64(m_persons.size()) >= m_total) {
                m_complete = true;
                more = false;
            }
            if (m_attempts >= PageAttempts)
                more = false;
        }
        // A STOP returns true with whatever was read, complete or not.
        if (stopped())
            return true;
        // Going on here would mark the persons on unread pages as new, and they would then be sent
        // as creates.
        if (!m_complete) {
            m_call.resultText = u"The terminal's persons could not all be read (%1 of %2): "
                                u"nothing sent"_s.arg(m_persons.size())
                                    .arg(m_total);
            return false;
        }
        showProgress(m_call, u"Collated "_s + counted(qsizetype(m_persons.size()), u"Employee"_s));
        return true;
    }

private:
    bool stopped() const { return m_call.session.stopped(); }

    // False on a page without a readable total.
    bool readPage() {
        platform::pumpEvents();
        const FaceReply reply = queryGet(m_call, ReadProcedure, FacePort::Settings,
                                         pageQuery(m_call, m_index), {true, true}, pageSummary);
        // Attempts are counted before the status check, so failed pages use them up too. Only a
        // page that adds an id not met before sets the count back to 0.
        ++m_attempts;
        // A failed page returns true, so the loop asks for the same index again until the attempts
        // run out.
        if (reply.status != 200)
            return true;
        bool valid = false;
        const QString totalText = reply.json.text(u"data.pageInfo.total"_s);
        const qint32 total = base::lngStrToLong(totalText, valid);
        if (!valid) {
            m_call.resultText =
                u"Type mismatch: the person total \"%1\" is not a number"_s.arg(totalText);
            reportFaceFault(m_call.services.errors, ReadProcedure, base::ErrorNumber::TypeMismatch,
                            m_call.resultText);
            return false;
        }
        // Each page's total replaces the previous one, so the read is measured against the latest
        // figure the terminal gave.
        m_total = total;
        const qsizetype size = reply.json.arraySize(u"data.personInfos"_s);
        const qsizetype metBefore = m_met.size();
        for (qsizetype i = 0; i < size; ++i) {
            const platform::json::JsonReader person =
                reply.json.at(u"data.personInfos"_s).objectAt(i);
            model::EmployeeRecord record;
            record.CardId = person.text(u"id"_s);
            record.Name = person.text(u"name"_s);
            // Persons are appended even when their id was met before, so repeated ids count
            // towards the total. m_met only decides whether the page made progress.
            m_met.insert(record.CardId);
            m_persons.push_back(record);
        }
        // This is an integer ceiling: a total of 250 gives (250+99)/100 = 3 pages, and a total of
        // 0 gives 1.
        const qint32 pages = std::max<qint32>(1, (m_total + PageLength - 1) / PageLength);
        showProgress(m_call, u"Page %1 of %2"_s.arg(m_index + 1).arg(pages));
        ++m_index;
        m_pageRead = true;
        // Any page with a readable total marks the call accepted, even if the read later ends
        // incomplete.
        m_call.accepted = true;
        if (m_met.size() > metBefore)
            m_attempts = 0;
        return true;
    }

    FaceCall& m_call;
    std::vector<model::EmployeeRecord>& m_persons;
    qint32 m_index = 0;
    qint64 m_total = 0;
    int m_attempts = 0;
    // The persons' ids the pages brought so far.
    QSet<QString> m_met;
    bool m_pageRead = false;
    bool m_complete = false;
};

bool postPerson(FaceCall& call, const QString& procedure, const QString& path,
                model::EmployeeRecord& employee) {
    platform::pumpEvents();
    // The empty name is replaced in the caller's record itself, so the record keeps "Anonymous"
    // after the request.
    if (employee.Name.isEmpty())
        employee.Name = u"Anonymous"_s;
    platform::json::JsonWriter person;
    person.setText(u"id"_s, employee.CardId);
    person.setText(u"name"_s, employee.Name);
    // The person goes as compact JSON text inside a "person" string field, not as a nested object.
    // tookAndSucceeded decides the result.
    const FaceReply reply =
        postJson(call, procedure, FacePort::Settings, path,
                 [&](platform::json::JsonWriter& body) {
                     body.setText(u"person"_s, QString::fromUtf8(person.compactText()));
                 },
                 {true, true});
    return tookAndSucceeded(call, reply);
}

// One step of the run: the employees marked `status` sent, with its progress lines.
void sendMarked(FaceCall& call, std::vector<model::EmployeeRecord>& employees,
                const QString& status, const QString& adjective, const QString& none,
                qsizetype& refused) {
    // Copies are sent, so a Name that postPerson sets to "Anonymous" does not reach the records in
    // employees.
    std::vector<model::EmployeeRecord> list;
    std::copy_if(employees.begin(), employees.end(), std::back_inserter(list),
                 [&](const model::EmployeeRecord& e) { return e.Status == status; });
    if (list.empty()) {
        showProgress(call, none);
        return;
    }
    showProgress(call, u"Sending "_s + QString::number(list.size()) + u' ' + adjective + u' ' +
                           (list.size() == 1 ? u"Employee..."_s : u"Employees..."_s));
    // refused keeps counting across both calls of one upload.
    blnUface_PostEmployees(call, list, refused);
}

// Marks the employees to send beyond the first `limit` (updates first, then creates, as they
// go) for a later part; returns how many.
qsizetype holdBackBeyond(std::vector<model::EmployeeRecord>& employees, qsizetype limit) {
    qsizetype toSend = 0;
    qsizetype held = 0;
    // "U" employees are walked before New ones, so updates take the first places. Example: a limit
    // of 500 with 300 "U" and 400 new employees sends 300 updates and 200 creates, marks the other
    // 200 "L" and returns 200. "S" employees are never counted.
    for (const QString& status : {Changed, New}) {
        for (model::EmployeeRecord& employee : employees) {
            if (employee.Status != status)
                continue;
            if (toSend < limit) {
                ++toSend;
                continue;
            }
            employee.Status = Later;
            ++held;
        }
    }
    return held;
}

} // namespace

bool blnUface_GetEmployees(FaceCall& call, std::vector<model::EmployeeRecord>& persons) {
    return PersonRead(call, persons).run();
}

bool blnUface_Update_Employee(FaceCall& call, model::EmployeeRecord& employee) {
    return postPerson(call, u"blnUface_Update_Employee"_s, u"/person/update"_s, employee);
}

bool blnUface_Create_Employee(FaceCall& call, model::EmployeeRecord& employee) {
    return postPerson(call, u"blnUface_Create_Employee"_s, u"/person/create"_s, employee);
}

void blnUface_PostEmployees(FaceCall& call, std::vector<model::EmployeeRecord>& list,
                            qsizetype& refused) {
    const qsizetype count = qsizetype(list.size());
    for (qsizetype i = 0; i < count; ++i) {
        model::EmployeeRecord& employee = list[size_t(i)];
        // Any record not marked "U" goes as a create.
        const bool update = employee.Status == Changed;
        const bool accepted = update ? blnUface_Update_Employee(call, employee)
                                     : blnUface_Create_Employee(call, employee);
        if (accepted) {
            showProgress(
                call,
                u"%1 %2 of %3"_s.arg(update ? u"Update"_s : u"Create"_s).arg(i + 1).arg(count));
            continue;
        }
        // A refusal without STOP goes on to the next person. STOP is checked only after a refusal,
        // so a run of accepted posts always continues to the end of the list.
        ++refused;
        if (call.session.stopped())
            return;
    }
}

void markEmployees(std::vector<model::EmployeeRecord>& employees,
                   const std::vector<model::EmployeeRecord>& persons) {
    // The first employee of each CardId, found once: the same choice as scanning the list from
    // its start for every person, without the time that takes for ten thousands of each.
    QHash<QString, model::EmployeeRecord*> firstOfCard;
    // Pointers into employees stay valid here because the vector is not resized while the hash is
    // in use.
    firstOfCard.reserve(qsizetype(employees.size()));
    for (model::EmployeeRecord& record : employees)
        if (!firstOfCard.contains(record.CardId))
            firstOfCard.insert(record.CardId, &record);
    for (const model::EmployeeRecord& person : persons) {
        model::EmployeeRecord* match = firstOfCard.value(person.CardId);
        // Later employees sharing a CardId keep their status, and a person with no matching
        // employee is left untouched.
        if (match)
            match->Status = match->Name == person.Name ? Same : Changed;
    }
}

bool blnUface_UploadEmployees(FaceCall& call, UfaceReads& reads,
                              std::vector<model::EmployeeRecord>& employees, qsizetype partLimit) {
    platform::pumpEvents();
    call.services.lamps.subShowClockSendLight();
    model::R7PollResult poll;
    if (!blnUface_PollDevice(call, reads, poll))
        return false;
    std::vector<model::EmployeeRecord> persons;
    // The persons are read only when the poll counted some, so on an empty terminal every employee
    // goes as a create.
    if (poll.NumberOfEmployees > 0 && !blnUface_GetEmployees(call, persons))
        return false;
    // STOP is read once here, so a STOP during the person read skips both marking and sending.
    const bool stopped = call.session.stopped();
    if (!stopped && !persons.empty())
        markEmployees(employees, persons);
    qsizetype refused = 0;
    const bool sent = !stopped && !employees.empty();
    // Holding back comes after marking. The next call reads the persons again, finds the employees
    // sent this time as "S" or "U", and so goes on with the held ones.
    const qsizetype left = sent && partLimit > 0 ? holdBackBeyond(employees, partLimit) : 0;
    if (sent) {
        sendMarked(call, employees, Changed, u"updated"_s, u"No updates required"_s, refused);
        sendMarked(call, employees, New, u"new"_s, u"No creates required"_s, refused);
    }
    // This is checked again after sending, so a STOP during the posts also returns false with an
    // empty result text.
    if (call.session.stopped()) {
        call.resultText.clear();
        return false;
    }
    // An empty employee list counts as a failure, not as nothing to do.
    if (!sent) {
        call.resultText = u"Upload Complete: no employees for this terminal"_s;
        return false;
    }
    // Refusals take precedence over the part limit, so a part with a refused person is not marked
    // unfinished.
    if (refused > 0) {
        call.resultText =
            u"Upload Complete: the terminal refused "_s + counted(refused, u"Employee"_s);
        return false;
    }
    // The result is still true; unfinished is what asks for the rest to be sent on a later call.
    if (left > 0) {
        call.unfinished = true;
        call.resultText =
            u"Upload part sent: "_s + counted(left, u"Employee"_s) + u" left for the next turn"_s;
        return true;
    }
    call.resultText = u"Upload Complete"_s;
    return true;
}

} // namespace kl::devices::face_terminal
