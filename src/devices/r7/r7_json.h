#pragma once

#include <QString>

#include "devices/r7/r7_request.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

// A single client-authenticated GET of `url` for `procedure`: true when a 200 reply held a
// JSON object, which `reply` then is. Otherwise false with the reason in the call's result
// text (readClockAnswer; an empty answer also logged as the procedure's failure); the result
// text stays as it was when nothing answered. `answer` is the reply as it came.
bool getJsonObject(R7Call& call, const QString& procedure, const QString& url,
                   platform::json::JsonReader& reply, R7Reply& answer);

// The JSON object `body` holds; false when it holds none, with the reply's fault in `failure`
// ("Unreadable reply: " and what was wrong).
bool readJsonObject(const QByteArray& body, platform::json::JsonReader& object, QString& failure);

// The JSON object of a 200 reply the clock always sends one in; false when it holds none, with
// the fault in `failure`: a body that is empty or no JSON at all (a web page), or another status
// than 200 that is no refusal (204, a redirect), is no answer of the clock's (notClockAnswerText);
// a refusal is said by refusalText; JSON that is no object as readJsonObject says.
bool readClockAnswer(const R7Reply& reply, platform::json::JsonReader& object, QString& failure);

// Whether an answered request that the clock answers by its status alone was carried out: a 200
// with any body, an empty one included, but a web page. False otherwise, with why in `failure`:
// what came in place of the clock's answer (notClockAnswerText), or its refusal (refusalText).
bool tookByStatus(const R7Reply& reply, QString& failure);

// What came in place of the clock's answer, with its status and when: "Not the clock's answer:
// status 200 OK with an empty body, 0.1 s after the request".
QString notClockAnswerText(const R7Reply& reply);

// The member `name` of `object` when it is a JSON text that is not blank; empty for any other
// value (a number, a flag, null, an object or array, blanks), which is no name or identity of
// the clock's.
QString textMember(const platform::json::JsonReader& object, const QString& name);

// The member `name` of `object` when it is a JSON number or a text that is not blank, as
// text(); empty otherwise.
QString valueMember(const platform::json::JsonReader& object, const QString& name);

} // namespace kl::devices::r7
