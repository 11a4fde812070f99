#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include "devices/r7/r7_request.h"

namespace kl::devices::r7 {

// JSON as the clocks write it, members kept in the order they came or were set.
using Json = nlohmann::ordered_json;

// True when `body` holds one JSON object, which `object` then is.
bool loadJsonObject(const QByteArray& body, Json& object);

// The value at `path` in `object` as text: a member name ("Serial"), members joined by "."
// ("data.version") or an array element ("Clockings[2].ID"). Strings as they are, numbers and
// Booleans written out; an absent or null value reads as empty text.
QString jsonText(const Json& object, std::string_view path);

// The value at `path`, or nullptr when there is none.
const Json* jsonAt(const Json& object, std::string_view path);

// `text` as a JSON string value.
Json jsonString(const QString& text);

// `value` written out compactly, as UTF-8.
QByteArray jsonBytes(const Json& value);

// A single client-authenticated GET of `url` for `procedure`: true when a 200 reply held a
// JSON object, which `reply` then is. Otherwise false with the reason in the call's result
// text (an empty answer also logged as the procedure's failure); the result text stays as it
// was when nothing answered. `answer` is the reply as it came.
bool getJsonObject(R7Call& call, const QString& procedure, const QString& url, Json& reply,
                   R7Reply& answer);

} // namespace kl::devices::r7
