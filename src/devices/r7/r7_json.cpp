#include "devices/r7/r7_json.h"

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

bool getJsonObject(R7Call& call, const QString& procedure, const QString& url,
                   platform::json::JsonReader& reply, R7Reply& answer) {
    answer = r7Get(call, url, true);
    if (answer.body.isEmpty()) {
        logR7Failure(call.services.log, procedure, answer);
        if (answer.answered)
            call.resultText = refusalText(answer);
        return false;
    }
    if (answer.status != 200) {
        call.resultText = refusalText(answer);
        return false;
    }
    return readJsonObject(answer.body, reply, call.resultText);
}

} // namespace kl::devices::r7
