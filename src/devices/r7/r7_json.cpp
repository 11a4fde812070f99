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
    failure = QStringLiteral("Unreadable reply: ") +
              (parsed ? QStringLiteral("not a JSON object") : fault);
    return false;
}

bool readClockAnswer(const R7Reply& reply, platform::json::JsonReader& object, QString& failure) {
    if (readJsonObject(reply.body, object, failure))
        return true;
    if (reply.body.isEmpty() || !platform::json::JsonReader::parse(reply.body))
        failure = notClockAnswerText(reply);
    return false;
}

QString notClockAnswerText(const R7Reply& reply) {
    return QStringLiteral("Not the clock's answer: ") +
           platform::http::answerText(reply.status, reply.reason, reply.body, reply.took);
}

QString textMember(const platform::json::JsonReader& object, const QString& name) {
    return object.jsonText(name).startsWith('"') ? object.text(name) : QString();
}

QString valueMember(const platform::json::JsonReader& object, const QString& name) {
    const QByteArray json = object.jsonText(name);
    const bool number = !json.isEmpty() && (json[0] == '-' || (json[0] >= '0' && json[0] <= '9'));
    return number ? object.text(name) : textMember(object, name);
}

bool getJsonObject(R7Call& call, const QString& procedure, const QString& url,
                   platform::json::JsonReader& reply, R7Reply& answer) {
    answer = r7Get(call, url, true);
    if (answer.body.isEmpty()) {
        logR7Failure(call.services.log, procedure, answer);
        // The refusals come without their bodies; a success with nothing in it is no answer.
        if (answer.answered)
            call.resultText = answer.status >= 200 && answer.status <= 299
                                  ? notClockAnswerText(answer)
                                  : refusalText(answer);
        return false;
    }
    if (answer.status != 200) {
        call.resultText = refusalText(answer);
        return false;
    }
    return readJsonObject(answer.body, reply, call.resultText);
}

} // namespace kl::devices::r7
