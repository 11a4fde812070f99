#include "devices/r7/r7_json.h"

#include <charconv>

namespace kl::devices::r7 {

namespace {

// One step of a path: a member name, then any number of "[index]".
const Json* step(const Json* value, std::string_view segment) {
    const size_t bracket = segment.find('[');
    const std::string_view name = segment.substr(0, bracket);
    if (!name.empty()) {
        if (!value->is_object())
            return nullptr;
        const auto member = value->find(name);
        if (member == value->end())
            return nullptr;
        value = &*member;
    }
    std::string_view rest =
        bracket == std::string_view::npos ? std::string_view() : segment.substr(bracket);
    while (!rest.empty()) {
        const size_t close = rest.find(']');
        if (rest.front() != '[' || close == std::string_view::npos || !value->is_array())
            return nullptr;
        size_t index = 0;
        const std::string_view digits = rest.substr(1, close - 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (error != std::errc() || end != digits.data() + digits.size() || index >= value->size())
            return nullptr;
        value = &(*value)[index];
        rest = rest.substr(close + 1);
    }
    return value;
}

} // namespace

bool loadJsonObject(const QByteArray& body, Json& object) {
    object = Json::parse(body.begin(), body.end(), nullptr, false);
    return object.is_object();
}

const Json* jsonAt(const Json& object, std::string_view path) {
    const Json* value = &object;
    while (value) {
        const size_t dot = path.find('.');
        value = step(value, path.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        path = path.substr(dot + 1);
    }
    return value;
}

QString jsonText(const Json& object, std::string_view path) {
    const Json* value = jsonAt(object, path);
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return QString::fromStdString(value->dump());
}

Json jsonString(const QString& text) {
    return Json(text.toStdString());
}

bool getJsonObject(R7Call& call, const QString& procedure, const QString& url, Json& reply,
                   R7Reply& answer) {
    answer = r7Get(call, url, true);
    if (answer.body.isEmpty()) {
        logR7Failure(call.app, procedure, answer);
        if (answer.answered)
            call.resultText = refusalText(answer);
        return false;
    }
    if (answer.status != 200) {
        call.resultText = refusalText(answer);
        return false;
    }
    if (!loadJsonObject(answer.body, reply)) {
        call.resultText = QStringLiteral("Unreadable reply: not a JSON object");
        return false;
    }
    return true;
}

QByteArray jsonBytes(const Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace kl::devices::r7
