/*
 * Reads the R7 clock's JSON answers. A reply is first judged as the clock's answer or not by its
 * status and body, then parsed into a JSON object, and each failure leaves a one-line reason in
 * `failure`. The member readers give an empty text for a value of the wrong kind or a blank
 * string. getJsonObject combines the fetch, the logging and the reading, writing any failure into
 * the call's result text.
 */
#include "devices/r7/r7_json.h"

#include "platform/http/answer_words.h"

namespace kl::devices::r7 {

bool readJsonObject(const QByteArray& body, platform::json::JsonReader& object, QString& failure) {
    QString fault;
    const std::optional<platform::json::JsonReader> parsed =
        platform::json::JsonReader::parse(body, fault);
    if (parsed && parsed->isObject()) {
        object = *parsed;
        return true;
    }
    // `object` is left unchanged on failure. The reason tells a parse fault apart from JSON that
    // is valid but not an object.
    failure = QStringLiteral("Unreadable reply: ") +
              (parsed ? QStringLiteral("not a JSON object") : fault);
    return false;
}

namespace {

// Whether `reply` is the clock's answer to a request read as `read`; false otherwise, with what
// came in its place or the clock's refusal in `failure`.
bool isClockAnswer(const R7Reply& reply, platform::http::AnswerRead read, QString& failure) {
    switch (platform::http::judgeAnswer(reply.status, reply.body, read)) {
    case platform::http::AnswerVerdict::Refused:
        failure = refusalText(reply);
        return false;
    case platform::http::AnswerVerdict::NotTheAnswer:
        failure = notClockAnswerText(reply);
        return false;
    case platform::http::AnswerVerdict::Taken:
        break;
    }
    return true;
}

} // namespace

bool readClockAnswer(const R7Reply& reply, platform::json::JsonReader& object, QString& failure) {
    // The body is parsed only once the verdict takes it, so `failure` holds either the verdict's
    // text or the parse fault.
    return isClockAnswer(reply, platform::http::AnswerRead::Json, failure) &&
           readJsonObject(reply.body, object, failure);
}

bool tookByStatus(const R7Reply& reply, QString& failure) {
    return isClockAnswer(reply, platform::http::AnswerRead::StatusOnly, failure);
}

QString notClockAnswerText(const R7Reply& reply) {
    return QStringLiteral("Not the clock's answer: ") +
           platform::http::answerText(reply.status, reply.reason, reply.body, reply.took,
                                      reply.header("Location").value_or(QByteArray()));
}

QString textMember(const platform::json::JsonReader& object, const QString& name) {
    // Only a JSON string qualifies, since its raw text starts with a quote. So 12 or true gives an
    // empty text, and so does a blank string.
    if (!object.jsonText(name).startsWith('"'))
        return {};
    const QString text = object.text(name);
    return text.trimmed().isEmpty() ? QString() : text;
}

QString valueMember(const platform::json::JsonReader& object, const QString& name) {
    const QByteArray json = object.jsonText(name);
    // A raw text starting with '-' or a digit is a number and is returned as written: 42 gives
    // "42". Anything else must be a non-blank string.
    const bool number = !json.isEmpty() && (json[0] == '-' || (json[0] >= '0' && json[0] <= '9'));
    return number ? object.text(name) : textMember(object, name);
}

bool getJsonObject(R7Call& call, const QString& procedure, const QString& url,
                   platform::json::JsonReader& reply, R7Reply& answer) {
    answer = r7Get(call, url, true);
    // An empty body is logged whether or not the clock answered.
    if (answer.body.isEmpty())
        logR7Failure(call.services.log, procedure, answer);
    // Nothing answered: the call's unanswered reason says why.
    if (!answer.answered)
        return false;
    return readClockAnswer(answer, reply, call.resultText);
}

} // namespace kl::devices::r7
