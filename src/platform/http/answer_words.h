#pragma once

#include <chrono>

#include <QByteArray>
#include <QString>

// How an answer that came is judged and said to a person, whatever the family.
namespace kl::platform::http {

// What a request's answer is read for.
enum class AnswerRead {
    // Its status alone: a 200 with any body, none included, is the peer's answer, but for a
    // web page (HTML), which some other server on the address sent.
    StatusOnly,
    // A JSON body: an empty body, a web page or a text that is no JSON is no answer of the
    // peer's; an object or list cut short or otherwise damaged is, for the family to read.
    Json,
};

// What an answer that came is to the request it answers.
enum class AnswerVerdict {
    // The peer's answer: a 200 with the body the read takes.
    Taken,
    // Something else came in its place: a 200 with a body that is no such answer, another
    // success status (204 No Content) or a redirect (302 Found). answerText says what came.
    NotTheAnswer,
    // The peer refused the request or failed (every other status): the family words it (a
    // refused login, its server's error, a refusal).
    Refused,
};

// The one judgement of an answer of every HTTP family.
AnswerVerdict judgeAnswer(long status, const QByteArray& body, AnswerRead read);

// "0.1 s": how long after its request an answer came.
QString secondsText(std::chrono::milliseconds time);

// What an answer was: "status 200 OK with an empty body, 0.1 s after the request". The body is
// told by its kind ("an empty body", "an HTML page", "a body that is not JSON", "a JSON list",
// "a JSON answer with the members code, msg"), never by its values, which may name people; a
// redirect by where it sends the request, its `location` ("status 302 Found, a redirect to
// /login, with an empty body, ...").
QString answerText(long status, const QByteArray& reason, const QByteArray& body,
                   std::chrono::milliseconds took, const QByteArray& location = {});

} // namespace kl::platform::http
