#pragma once

#include <QString>

#include "devices/r7/r7_request.h"
#include "platform/json/json_document.h"

namespace kl::devices::r7 {

// A single client-authenticated GET of `url` for `procedure`: true when a 200 reply held a
// JSON object, which `reply` then is. Otherwise false with the reason in the call's result
// text (an empty answer also logged as the procedure's failure); the result text stays as it
// was when nothing answered. `answer` is the reply as it came.
bool getJsonObject(R7Call& call, const QString& procedure, const QString& url,
                   platform::json::JsonReader& reply, R7Reply& answer);

// The JSON object `body` holds; false when it holds none, with the reply's fault in `failure`
// ("Unreadable reply: " and what was wrong).
bool readJsonObject(const QByteArray& body, platform::json::JsonReader& object, QString& failure);

} // namespace kl::devices::r7
