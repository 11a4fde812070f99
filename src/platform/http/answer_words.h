#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

// How an answer that came is said to a person, whatever the family.
namespace kl::platform::http {

// "0.1 s": how long after its request an answer came.
QString secondsText(std::chrono::milliseconds time);

// What an answer was: "status 200 OK with an empty body, 0.1 s after the request". The body is
// told by its kind ("an empty body", "an HTML page", "a body that is not JSON", "a JSON list",
// "a JSON answer with the members code, msg"), never by its values, which may name people.
QString answerText(long status, const QByteArray& reason, const QByteArray& body,
                   std::chrono::milliseconds took);

} // namespace kl::platform::http
