/*
 * Sends single-record removals and biometric answers to the clock. Each public function first
 * refuses an empty key without sending anything, then builds a path whose query values are
 * percent-encoded. It hands that path to sendRecordRequest, which sends it through r7Rest with a
 * JSON content type and no body. The reply becomes true or false, with the reason left in
 * call.resultText. Removals pass goneIsDone, so an answer of 410 counts as done for them.
 */
#include "devices/r7/r7_records.h"

#include "devices/r7/r7_json.h"
#include "platform/event_pump.h"
#include "platform/http/url_text.h"

namespace kl::devices::r7 {

namespace {

using namespace Qt::StringLiterals;

// One request naming a record; `goneIsDone` takes 410 as done.
bool sendRecordRequest(R7Call& call, const QByteArray& method, const QString& pathAndQuery,
                       bool goneIsDone) {
    platform::pumpEvents();
    const R7Reply reply = r7Rest(call, method, pathAndQuery, QByteArray(), true);
    // An unanswered request never reaches tookByStatus, so the reason comes from noAnswerText
    // instead.
    if (!reply.answered) {
        call.resultText = noAnswerText(reply);
        return false;
    }
    // With goneIsDone and a 410 the expression short-circuits, so tookByStatus neither runs nor
    // writes a reason; the POST requests pass false, so a 410 goes through tookByStatus like any
    // other status.
    return (goneIsDone && reply.status == 410) || tookByStatus(reply, call.resultText);
}

bool refuseEmptyKey(R7Call& call, const QString& what) {
    // Example: refuseEmptyKey(call, "card number") leaves "Nothing sent: no card number given" and
    // returns false, which callers return directly.
    call.resultText = u"Nothing sent: no "_s + what + u" given"_s;
    return false;
}

QString cardQuery(const QString& cardId) {
    // Percent-encoding keeps a card number that contains '&' or '=' inside the single CardID
    // value.
    return u"CardID="_s + platform::http::percentEncoded(cardId);
}

} // namespace

bool blnR7DeleteJob(R7Call& call, const QString& jobId, qint32 activityLevel) {
    if (jobId.isEmpty())
        return refuseEmptyKey(call, u"job number"_s);
    QString path = u"/API/Jobs?JobID="_s + platform::http::percentEncoded(jobId);
    // A level of 0 or below adds no ActivityLevel parameter, so only JobID selects the job.
    if (activityLevel > 0)
        path += u"&ActivityLevel="_s + QString::number(activityLevel);
    return sendRecordRequest(call, "DELETE", path, true);
}

bool blnR7DeleteEmployee(R7Call& call, const QString& cardId, bool withTemplates) {
    if (cardId.isEmpty())
        return refuseEmptyKey(call, u"card number"_s);
    return sendRecordRequest(call, "DELETE",
                             u"/API/Employees?"_s + cardQuery(cardId) + u"&BioTemplates="_s +
                                 (withTemplates ? u"True"_s : u"False"_s),
                             true);
}

bool blnR7PostUserNotRequired(R7Call& call, const QString& cardId) {
    if (cardId.isEmpty())
        return refuseEmptyKey(call, u"card number"_s);
    return sendRecordRequest(call, "POST", u"/API/UserNotRequired?"_s + cardQuery(cardId), false);
}

bool blnR7PostUserNotAvailable(R7Call& call, const QString& cardId) {
    if (cardId.isEmpty())
        return refuseEmptyKey(call, u"card number"_s);
    return sendRecordRequest(call, "POST", u"/API/UserNotAvailable?"_s + cardQuery(cardId), false);
}

bool blnR7DeleteFinger(R7Call& call, const QString& cardId) {
    if (cardId.isEmpty())
        return refuseEmptyKey(call, u"card number"_s);
    return sendRecordRequest(call, "DELETE", u"/API/Finger?"_s + cardQuery(cardId), true);
}

} // namespace kl::devices::r7
