/*
 * Reads the clock's /API/Poll answer for two commands. blnR7PollDevice fetches the JSON object
 * through getJsonObject, shows the send and receive lamps and logs a 200 body. readPoll then fills
 * a fresh R7PollResult and records in call.learned what the run must act on: a template request or
 * new registration, the template type and pending clockings. pollSummary writes the result text
 * last. blnR7GetStatus reads the same URL but only turns five members into a label=value text. A
 * user-number member that is not a number stops the poll as a reported type mismatch; other count
 * members that do not parse count as 0.
 */
#include "devices/r7/r7_poll.h"

#include "base/error_numbers.h"
#include "base/status_lamps.h"
#include "command_run/run_session.h"
#include "devices/r7/r7_json.h"
#include "model/clock_record.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// These names mark the log lines and fault reports of the two commands.
const QString PollProcedure = u"blnR7PollDevice"_s;
const QString StatusProcedure = u"blnR7GetStatus"_s;

// Example: 1 with " employee" gives "1 employee"; 3 with " Employees" gives "3 Employees", keeping
// the capital the caller passes.
QString counted(qint32 count, const QString& one, const QString& many) {
    return QString::number(count) + (count == 1 ? one : many);
}

// `templateType` is the template type the poll told of, else the one the run held.
QString pollSummary(const model::R7PollResult& poll, const QString& templateType) {
    // Only positive counts add an item. Example: 12 employees and 5 clockings give "Poll Request
    // [12 Employees, 5 clockings]", and a poll with nothing pending gives "Poll Request []".
    QStringList items;
    if (poll.NumberOfEmployees > 0)
        items << counted(poll.NumberOfEmployees, u" employee"_s, u" Employees"_s);
    if (poll.WhoJustRegistered > 0)
        items << (templateType.isEmpty()
                      ? u"User#%1 registered"_s.arg(poll.WhoJustRegistered)
                      : u"User#%1(%2) registered"_s.arg(poll.WhoJustRegistered).arg(templateType));
    if (poll.TemplateRequired > 0)
        items << u"User#%1 required"_s.arg(poll.TemplateRequired);
    if (poll.NumberOfClockings > 0)
        items << counted(poll.NumberOfClockings, u" clocking"_s, u" clockings"_s);
    return u"Poll Request ["_s + items.join(u", "_s) + u']';
}

// The user number in `member`, when it is not empty; false, reported, when it is no number.
bool readUserNumber(R7Call& call, const platform::json::JsonReader& reply, const char* member,
                    qint32& number) {
    // A missing member reads as empty and leaves `number` as it was, which is 0 in the fresh
    // result readPoll fills.
    const QString text = reply.text(QString::fromLatin1(member));
    if (text.isEmpty())
        return true;
    bool valid = false;
    number = text.toInt(&valid);
    if (valid)
        return true;
    // The number is set back to 0. The result text names only the member, while the raw text goes
    // to the error report.
    number = 0;
    call.resultText = u"Unreadable reply: "_s + QString::fromLatin1(member) + u" is not a number"_s;
    reportR7Fault(call.services.errors, PollProcedure, base::ErrorNumber::TypeMismatch,
                  QString::fromLatin1(member) + u" is not a number: "_s + text);
    return false;
}

// The template members: a request for a user's templates, or else a user's new registration.
// The poll answers both either way, as it stands now: a request an earlier poll found is the
// schedule's to serve, not this poll's to keep.
bool readTemplateMembers(R7Call& call, const platform::json::JsonReader& reply,
                         model::R7PollResult& poll) {
    model::ClockFindings& learned = call.learned;
    if (!readUserNumber(call, reply, "templateRequired", poll.TemplateRequired))
        return false;
    // The request flag and the registration flag are reset on every poll. templateUserId is only
    // overwritten when one of the two numbers is positive, and otherwise keeps an earlier value.
    learned.templateRequired = poll.TemplateRequired > 0;
    learned.justRegistered = false;
    if (poll.TemplateRequired > 0) {
        learned.templateUserId = poll.TemplateRequired;
        return true;
    }
    // This is read only when no template request came, so WhoJustRegistered stays 0 and the
    // summary then shows only the request.
    if (!readUserNumber(call, reply, "whoJustRegistered", poll.WhoJustRegistered))
        return false;
    if (poll.WhoJustRegistered > 0) {
        learned.justRegistered = true;
        learned.templateUserId = poll.WhoJustRegistered;
    }
    return true;
}

bool readPoll(R7Call& call, const platform::json::JsonReader& reply, model::R7PollResult& poll) {
    // toInt gives 0 for a missing or unreadable count, so the summary leaves the item out.
    poll.NumberOfEmployees = reply.text(u"numberOfEmployees"_s).toInt();
    if (!readTemplateMembers(call, reply, poll))
        return false;
    const QString templateType = reply.text(u"TemplateType"_s);
    // An empty TemplateType leaves call.learned.templateType as an earlier poll or profile read
    // set it.
    if (!templateType.isEmpty()) {
        poll.TemplateType = templateType;
        call.learned.templateType = templateType;
    }
    const QString dateTime = reply.text(u"DateTime"_s);
    if (!dateTime.isEmpty())
        poll.DateTime = dateTime;
    poll.DownloadRequired = reply.text(u"downloadRequired"_s);
    poll.NumberOfClockings = reply.text(u"numberOfClockings"_s).toInt();
    // The pending-clockings flag is set anew on every poll, false when the count is 0 or
    // unreadable.
    call.learned.clockingsPending = poll.NumberOfClockings > 0;
    poll.MainsStatus = reply.text(u"mainsStatus"_s);
    poll.BatteryStatus = reply.text(u"batteryStatus"_s);
    poll.SetTimeDateRequired = reply.text(u"setTimeDateRequired"_s);
    return true;
}

QString pollUrl(const model::ClockRecord& clock) {
    return r7BaseUrl(clock) + u"/API/Poll"_s;
}

} // namespace

bool blnR7PollDevice(R7Call& call, QString& url, model::R7PollResult& poll) {
    call.services.lamps.subShowClockSendLight();
    url = pollUrl(call.session.clock);
    logR7(call.services.log, u">>> "_s + url);
    platform::json::JsonReader reply;
    R7Reply answer;
    // The outcome is held back so that the lamp and the log still show what came in before a
    // failure returns.
    const bool read = getJsonObject(call, PollProcedure, url, reply, answer);
    if (!answer.body.isEmpty())
        call.services.lamps.subShowClockReceiveLight();
    if (answer.status == 200 && !answer.body.isEmpty())
        logR7(call.services.log, u"<<< "_s, answer.body);
    if (!read)
        return false;
    // The result is reset only after a good read, so a failed fetch leaves the caller's `poll` as
    // it was. A fault inside readPoll leaves it part-filled.
    poll = model::R7PollResult();
    if (!readPoll(call, reply, poll))
        return false;
    call.resultText =
        pollSummary(poll, call.learned.templateType.value_or(call.session.inputs.templateType));
    return true;
}

bool blnR7GetStatus(R7Call& call, QString& url) {
    url = pollUrl(call.session.clock);
    platform::json::JsonReader reply;
    R7Reply answer;
    if (!getJsonObject(call, StatusProcedure, url, reply, answer))
        return false;
    QString text;
    // Each value that is present is added as " label=value ", so neighbours end up two blanks
    // apart, e.g. " DateTime=x  Battery=y ".
    const auto add = [&](const QString& label, const char* member) {
        const QString value = valueMember(reply, QString::fromLatin1(member));
        if (!value.isEmpty())
            text += u' ' + label + u'=' + value + u' ';
    };
    add(u"DateTime"_s, "DateTime");
    add(u"Plugpack"_s, "plugpackStatus");
    add(u"PoE"_s, "poeStatus");
    add(u"Battery"_s, "batteryStatus");
    add(u"CPU Temperature"_s, "temperatureStatus");
    // An object without any of the five members counts as a failure, even though the clock
    // answered 200.
    if (text.isEmpty()) {
        call.resultText = u"The clock's answer holds no status: none of DateTime, plugpackStatus, "
                          u"poeStatus, batteryStatus and temperatureStatus"_s;
        return false;
    }
    call.resultText = text;
    return true;
}

} // namespace kl::devices::r7
