#include "devices/r7/r7_reads.h"

#include <algorithm>
#include <functional>
#include <limits>

#include <QSet>

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "base/value_helpers.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "devices/r7/r7_poll.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/http/url_text.h"
#include "settings/credential_crypt.h"
#include "settings/template_files.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// However the clock answers, a list read ends after this many pages.
constexpr qint32 MaxPages = 100'000;

// Reads one list element into the list; false after a fault it reported.
using ElementReader = std::function<bool(const platform::json::JsonReader& element)>;

// What one list read asks for and how it names things.
struct ListRead {
    QString procedure;
    QString path;   // "/API/Employees"
    QString member; // "Employees"
    QString noun;   // "Employee"
};

bool failRead(R7Call& call, const QString& reason) {
    call.resultText = reason;
    return false;
}

// Whether a reply without a body ends the list (410, or a 200 with nothing in it); else
// false, with the refusal or failure in the result text.
bool endsList(R7Call& call, const ListRead& read, const R7Reply& reply) {
    if (reply.status == 410 || reply.status == 200)
        return true;
    logR7Failure(call.services.log, read.procedure, reply);
    return failRead(call, reply.answered ? refusalText(reply) : noAnswerText(reply));
}

// Whether every element of `list` was listed on an earlier page; the elements' JSON texts go
// into `met`.
bool nothingNew(const platform::json::JsonReader& list, QSet<QByteArray>& met) {
    const qsizetype before = met.size();
    for (qsizetype index = 0; index < list.arraySize(); ++index)
        met.insert(list.elementAt(index).jsonText());
    return met.size() == before;
}

// Pages through the list up to its first empty page; `stopped` tells whether STOP ended it. A
// page that lists only what earlier pages listed ends it as a failure: the clock is not paging
// its list, and asking on would bring nothing more.
bool readPages(R7Call& call, const ListRead& read, qint32 pageSize, qint32 total,
               const ElementReader& readElement, bool& stopped) {
    QSet<QByteArray> met;
    for (qint32 page = 1; page <= MaxPages; ++page) {
        // A STOP pressed while a request ran is seen after it; what it brought is not kept.
        stopped = call.session.stopped();
        const QString url = r7BaseUrl(call.session.clock) + read.path + u"?Limit="_s +
                            QString::number(pageSize) + u"&Page="_s + QString::number(page);
        const R7Reply reply = r7Get(call, url, false);
        if (reply.body.isEmpty())
            return endsList(call, read, reply);
        if (reply.status != 200)
            logR7Failure(call.services.log, read.procedure, reply);
        platform::json::JsonReader object;
        QString unreadable;
        if (!readClockAnswer(reply, object, unreadable))
            return failRead(call, unreadable);
        if (stopped)
            return true;
        const platform::json::JsonReader list = object.at(read.member);
        if (!list.isArray() || list.arraySize() == 0)
            return true;
        if (nothingNew(list, met))
            return failRead(call, u"The clock answered page %1 of its %2 list with only %3s it "
                                  u"had listed on earlier pages: the list was not read to its "
                                  u"end"_s.arg(page)
                                      .arg(read.noun.toLower(), read.noun.toLower()));
        for (qsizetype index = 0; index < list.arraySize(); ++index) {
            if (!readElement(list.objectAt(index)))
                return false;
        }
        showR7Progress(call, u"   Page %1 of %2"_s.arg(page).arg(total));
    }
    return failRead(call, u"Stopped after %1 pages"_s.arg(MaxPages));
}

// One list read; `count` gives the entries stored so far.
bool readList(R7Call& call, const ListRead& read, const model::R7PollResult& poll,
              const std::function<qsizetype()>& count, const ElementReader& readElement) {
    platform::pumpEvents();
    qint32 pageSize = LargestPage;
    QString failure;
    if (!r7PageSize(call.services.settings.PaginationSize, pageSize, failure))
        return failRead(call, failure);
    const qint32 total = std::max<qint32>(1, (poll.NumberOfEmployees + pageSize - 1) / pageSize);
    showR7Progress(call, u"   Collating "_s + read.noun + u"s..."_s);
    bool stopped = false;
    if (!readPages(call, read, pageSize, total, readElement, stopped))
        return false;
    if (!stopped)
        showR7Progress(call, u"   Collated %1 "_s.arg(count()) + read.noun +
                                 (count() == 1 ? u""_s : u"s"_s));
    return true;
}

bool readActivityLevel(R7Call& call, const platform::json::JsonReader& element, qint16& level) {
    const QString text = element.text(u"ActivityLevel"_s);
    bool valid = false;
    const int value = text.trimmed().toInt(&valid);
    if (valid && value >= std::numeric_limits<qint16>::min() &&
        value <= std::numeric_limits<qint16>::max()) {
        level = qint16(value);
        return true;
    }
    reportR7Fault(call.services.errors, u"blnR7GetJobs"_s, base::ErrorNumber::TypeMismatch,
                  u"ActivityLevel is not a 16-bit number: "_s + text);
    return failRead(call, u"Unreadable reply: ActivityLevel \""_s + text + u"\" is not a number"_s);
}

// Empties the slots and takes the reply's templates, at most as many as there are slots.
void takeTemplates(R7Call& call, const platform::json::JsonReader& reply,
                   model::EmployeeRecord& employee) {
    employee.BioTemplateImage.fill(QString());
    const platform::json::JsonReader templates = reply.at(u"BioTemplates"_s);
    if (!templates.isArray())
        return;
    const qsizetype sent = templates.arraySize();
    for (qsizetype slot = 0; slot < std::min<qsizetype>(sent, model::ProfileTemplateCount); ++slot)
        employee.BioTemplateImage[size_t(slot)] = templates.objectAt(slot).text(u"Image"_s);
    if (sent > model::ProfileTemplateCount)
        logR7(call.services.log,
              u"blnR7GetEmployeeProfile << %1 templates sent, the first %2 kept"_s.arg(sent).arg(
                  model::ProfileTemplateCount));
    call.learned.templateAvailable = 1;
}

void takeProfile(R7Call& call, const platform::json::JsonReader& reply,
                 model::EmployeeRecord& employee, bool withTemplates) {
    employee.CardId = reply.text(u"CardID"_s);
    employee.FirstName = reply.text(u"FirstName"_s);
    employee.LastName = reply.text(u"LastName"_s);
    employee.Pin = reply.text(u"Pin"_s);
    employee.Message = reply.text(u"Message"_s);
    const QString special = reply.text(u"SpecialUser"_s);
    if (!special.isEmpty())
        employee.SpecialUser = base::blnStrToBool(special);
    employee.Ansi378PlusCount = qint32(reply.number(u"RegisteredFingers"_s));
    call.learned.templateType = u"ANSI378+"_s;
    if (withTemplates)
        takeTemplates(call, reply, employee);
}

bool storeProfile(R7Call& call, const QString& cardId, const QByteArray& body) {
    command_run::TemplateFiles& files = call.services.templateFiles;
    const QString encrypted = settings::strProfileEncryption(
        call.services.keys, call.services.errors, QString::fromUtf8(body), true);
    if (encrypted.isEmpty() || !files.writeUserProfileFile(cardId, encrypted, u"ANSI378+"_s))
        return failRead(call, u"Failed to save the profile of card "_s + cardId);
    // The repeat schedule pushes templates again when this stamp differs from the last push.
    files.stampTemplatesChanged();
    return true;
}

} // namespace

bool blnR7GetEmployees(R7Call& call, std::vector<model::EmployeeRecord>& employees,
                       const model::R7PollResult& poll) {
    call.services.lamps.subShowClockSendLight();
    employees.clear();
    const ListRead read{u"blnR7GetEmployees"_s, u"/API/Employees"_s, u"Employees"_s, u"Employee"_s};
    return readList(
        call, read, poll, [&] { return qsizetype(employees.size()); },
        [&](const platform::json::JsonReader& element) {
            model::EmployeeRecord employee;
            employee.CardId = element.text(u"CardID"_s);
            employee.FirstName = element.text(u"FirstName"_s);
            employee.LastName = element.text(u"LastName"_s);
            employee.Message = element.text(u"Message"_s);
            employees.push_back(employee);
            return true;
        });
}

bool blnR7GetJobs(R7Call& call, std::vector<model::JobRecord>& jobs,
                  const model::R7PollResult& poll) {
    jobs.clear();
    const ListRead read{u"blnR7GetJobs"_s, u"/API/Jobs"_s, u"Jobs"_s, u"Job"_s};
    return readList(
        call, read, poll, [&] { return qsizetype(jobs.size()); },
        [&](const platform::json::JsonReader& element) {
            model::JobRecord job;
            job.JobNumber = element.text(u"JobID"_s);
            job.Name = element.text(u"Name"_s);
            job.TriggerNext = element.flag(u"TriggerNext"_s);
            if (!readActivityLevel(call, element, job.ActivityLevel))
                return false;
            jobs.push_back(job);
            return true;
        });
}

bool blnR7GetEmployeeProfile(R7Call& call, model::EmployeeRecord& employee, const QString& cardId,
                             bool withTemplates, bool saveProfile) {
    platform::pumpEvents();
    const QString url = r7BaseUrl(call.session.clock) + u"/API/Employees?CardID="_s +
                        platform::http::percentEncoded(cardId) + u"&blnBioTemplates="_s +
                        (withTemplates ? u"True"_s : u"False"_s);
    const R7Reply reply = r7Get(call, url, false);
    if (reply.body.isEmpty()) {
        if (reply.status == 404 || !reply.answered)
            logR7Failure(call.services.log, u"blnR7GetEmployeeProfile"_s, reply);
        return failRead(call, reply.answered ? refusalText(reply) : noAnswerText(reply));
    }
    platform::json::JsonReader profile;
    QString unreadable;
    if (!readClockAnswer(reply, profile, unreadable))
        return failRead(call, unreadable);
    takeProfile(call, profile, employee, withTemplates);
    return !saveProfile || storeProfile(call, cardId, reply.body);
}

} // namespace kl::devices::r7
