/*
 * Sets the terminal's time zone and clock, and sends the person delete, reset and restart
 * requests. Each request goes out through postJson. carriedOut tells status 200 answers the
 * terminal acted on from those carrying its "not carried out" code, and tookRequest turns the
 * status into the result. Setting the zone first maps the clock's zone profile name through a
 * fixed table and sends nothing when no entry matches. The combined setter sends the time only
 * after the zone succeeds.
 */
#include "devices/face_terminal/face_device_operations.h"

#include <QList>
#include <QPair>

#include "base/log_writer.h"
#include "model/clock_record.h"
#include "platform/clock.h"

namespace kl::devices::face_terminal {

namespace {

using namespace Qt::StringLiterals;

// The terminal answers a request it took but did not carry out with this code.
const QString NotCarriedOut = u"LAN_EXP-1001"_s;

// Status 200 with a JSON answer whose "code" is not "LAN_EXP-1001". A page that is not JSON
// comes from something other than the terminal and says nothing was done; the reason goes to
// the result text.
bool carriedOut(FaceCall& call, const FaceReply& reply) {
    // A status other than 200 returns false and leaves the result text as it is.
    if (reply.status != 200)
        return false;
    if (!reply.json.isPresent()) {
        call.resultText = u"The terminal's answer could not be read"_s;
        return false;
    }
    if (reply.json.text(u"code"_s) == NotCarriedOut) {
        // The terminal's own reason is preferred; when it gives none, the fallback text names the
        // code.
        call.resultText = reasonOf(reply.json);
        if (call.resultText.isEmpty())
            call.resultText = u"The terminal did not carry it out: code "_s + NotCarriedOut;
        return false;
    }
    return true;
}

} // namespace

QString strFindUfaceTimeZone(const QString& zoneName) {
    // Profile names are matched case-insensitively and the first match wins; an unknown name
    // returns an empty string, which the caller takes as "no zone".
    static const QList<QPair<QString, QString>> zones{
        {u"Melbourne"_s, u"Australia/Sydney"_s},
        {u"Sydney"_s, u"Australia/Sydney"_s},
        {u"Adelaide"_s, u"Australia/Adelaide"_s},
        {u"Brisbane"_s, u"Australia/Brisbane"_s},
        {u"Perth"_s, u"Australia/Perth"_s},
        {u"Canberra"_s, u"Australia/Sydney"_s},
        {u"Darwin"_s, u"Australia/Darwin"_s},
        {u"Hobart"_s, u"Australia/Hobart"_s},
        {u"Auckland"_s, u"Pacific/Auckland"_s},
        {u"Hong Kong"_s, u"Asia/Hong_Kong"_s},
        {u"Hawaii"_s, u"GMT-10"_s},
        {u"Alaska"_s, u"GMT-9"_s},
        {u"Pacific Time (US & Canada)"_s, u"GMT-8"_s},
        {u"Mountain Time (US & Canada)"_s, u"GMT-7"_s},
        {u"Central Time (US & Canada)"_s, u"GMT-6"_s},
        {u"Eastern Time (US & Canada)"_s, u"GMT-5"_s},
        {u"Atlantic Time (Canada)"_s, u"GMT-4"_s},
        {u"Greenwich Mean Time"_s, u"GMT"_s},
        {u"Oman"_s, u"GMT+4"_s},
        {u"Trinidad"_s, u"GMT-4"_s},
        {u"Guam (Port Moresby)"_s, u"Pacific/Guam"_s},
        {u"Chatham Islands"_s, u"Pacific/Fiji"_s},
        {u"Inochina Time"_s, u"GMT+4"_s},
    };
    for (const auto& [name, zone] : zones)
        if (name.compare(zoneName, Qt::CaseInsensitive) == 0)
            return zone;
    return {};
}

bool blnUface_Set_TimeZone(FaceCall& call) {
    const QString procedure = u"blnUface_Set_TimeZone"_s;
    const model::TimeZoneRecord* profile = faceClockZone(call, procedure);
    // Without a zone profile for the clock, nothing is posted.
    if (!profile)
        return false;
    const QString zone = strFindUfaceTimeZone(profile->ZoneName);
    if (zone.isEmpty()) {
        call.resultText =
            u"The terminal has no time zone for the profile \"%1\": nothing sent"_s.arg(
                profile->ZoneName);
        // The refusal is written to the audit log, since no request reaches the terminal to report
        // it.
        call.services.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix,
                                      procedure + u": "_s + base::textForLog(call.resultText));
        return false;
    }
    const FaceReply reply = postJson(
        call, procedure, FacePort::Settings, u"/device/setTimeZone"_s,
        [&](platform::json::JsonWriter& body) { body.setText(u"timeZone"_s, zone); }, {true, true});
    // Short-circuit order matters: tookRequest runs only for an answer the terminal carried out.
    return carriedOut(call, reply) && tookRequest(call, reply);
}

bool blnUface_SetDateTime(FaceCall& call) {
    const qint64 seconds = platform::Clock::now().toSecsSinceEpoch();
    const FaceReply reply = postJson(
        call, u"blnUface_SetDateTime"_s, FacePort::Clock, u"/setTime"_s,
        [&](platform::json::JsonWriter& body) {
            // Whole seconds with "000" appended give milliseconds as text: 12345 seconds is sent
            // as "12345000".
            body.setText(u"timestamp"_s, QString::number(seconds) + u"000"_s);
        },
        {true, true}, false);
    if (!carriedOut(call, reply))
        return false;
    // Success marks the call accepted directly, with no result text taken from the reply.
    call.accepted = true;
    return true;
}

bool blnUface_SetDateTimeAndTimezone(FaceCall& call) {
    // The time is not sent when setting the zone fails.
    return blnUface_Set_TimeZone(call) && blnUface_SetDateTime(call);
}

bool blnUface_Delete_Person(FaceCall& call, const QString& personId) {
    const FaceReply reply =
        postJson(call, u"blnUface_Delete_Person"_s, FacePort::Settings, u"/person/delete"_s,
                 [&](platform::json::JsonWriter& body) { body.setText(u"id"_s, personId); }, {});
    return tookRequest(call, reply);
}

bool blnUface_ResetDevice(FaceCall& call, bool deleteRecords) {
    const FaceReply reply =
        postJson(call, u"blnUface_ResetDevice"_s, FacePort::Settings, u"/device/reset?"_s,
                 [&](platform::json::JsonWriter& body) {
                     // The flag goes as the text "true" or "false", not as a JSON boolean.
                     body.setText(u"delete"_s, deleteRecords ? u"true"_s : u"false"_s);
                 },
                 {});
    return tookRequest(call, reply);
}

bool blnUface_RestartDevice(FaceCall& call) {
    const FaceReply reply = postJson(call, u"blnUface_RestartDevice"_s, FacePort::Settings,
                                     u"/restartDevice"_s, {}, {});
    if (reply.status != 200)
        return false;
    // Any status 200 returns true with the reply's message, but the call is marked accepted only
    // when the code is not the "not carried out" one.
    call.resultText = messageOf(reply.json);
    if (reply.json.text(u"code"_s) != NotCarriedOut)
        call.accepted = true;
    return true;
}

} // namespace kl::devices::face_terminal
