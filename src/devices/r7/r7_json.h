#pragma once

#include <QString>

#include "devices/r7/r7_request.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

// A single client-authenticated GET of `url` for `procedure`: true when a 200 reply held a
// JSON object, which `reply` then is. Otherwise false with the reason in the call's result
// text (an empty answer also logged as the procedure's failure; a success status with an empty
// body is no answer of the clock's); the result text stays as it was when nothing answered.
// `answer` is the reply as it came.
bool getJsonObject(R7Call& call, const QString& procedure, const QString& url,
                   platform::json::JsonReader& reply, R7Reply& answer);

// The JSON object `body` holds; false when it holds none, with the reply's fault in `failure`
// ("Unreadable reply: " and what was wrong).
bool readJsonObject(const QByteArray& body, platform::json::JsonReader& object, QString& failure);

// The JSON object of a reply the clock always sends one in; false when it holds none, with the
// fault in `failure`: a body that is empty or no JSON at all (a web page) is no answer of the
// clock's (notClockAnswerText), JSON that is no object as readJsonObject says.
bool readClockAnswer(const R7Reply& reply, platform::json::JsonReader& object, QString& failure);

// What came in place of the clock's answer, with its status and when: "Not the clock's answer:
// status 200 OK with an empty body, 0.1 s after the request".
QString notClockAnswerText(const R7Reply& reply);

// The member `name` of `object` when it is a JSON text; empty for any other value (a number, a
// flag, null, an object or array), which is no name or identity of the clock's.
QString textMember(const platform::json::JsonReader& object, const QString& name);

// The member `name` of `object` when it is a JSON text or number, as text(); empty otherwise.
QString valueMember(const platform::json::JsonReader& object, const QString& name);

} // namespace kl::devices::r7
