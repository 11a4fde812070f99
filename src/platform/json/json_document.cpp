/*
 * Builds JSON output on nlohmann's ordered_json, which keeps members in the order they were
 * inserted. JsonWriter holds one root object. Each setter parses its path into steps and lets
 * canWalk confirm that no existing value along the path has the wrong kind. It then walks the path
 * with operator[], creating members and padding arrays on the way, and assigns the value.
 */
#include "platform/json/json_document.h"

#include <nlohmann/json.hpp>

#include "platform/json/json_path.h"

namespace kl::platform::json {

namespace {

using Json = nlohmann::ordered_json;

// True when every step of `steps` that already exists in `root` is of the kind the step
// needs, so walking them with creation cannot fail halfway.
bool canWalk(const Json& root, const std::vector<PathStep>& steps) {
    const Json* node = &root;
    for (const PathStep& step : steps) {
        // operator[] turns a null into the object or array the step needs, so nothing further
        // along the path can clash.
        if (node->is_null())
            return true;
        if (const auto* name = std::get_if<std::string>(&step)) {
            if (!node->is_object())
                return false;
            const auto member = node->find(*name);
            if (member == node->end())
                return true;
            node = &*member;
        } else {
            const size_t index = std::get<size_t>(step);
            if (!node->is_array())
                return false;
            // An index past the end makes operator[] grow the array with nulls, which is allowed.
            if (index >= node->size())
                return true;
            node = &(*node)[index];
        }
    }
    return true;
}

} // namespace

QByteArray quotedJsonText(const QString& text) {
    const std::string quoted =
        Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(quoted.data(), qsizetype(quoted.size()));
}

JsonWriter::JsonWriter() : m_root(std::make_unique<Json>(Json::object())) {}

JsonWriter::~JsonWriter() = default;

template <typename Value> bool JsonWriter::set(const QString& path, Value&& value) {
    const std::optional<std::vector<PathStep>> steps = stepsOf(path);
    // The empty path is refused, so the root always stays an object.
    if (!steps || steps->empty() || !canWalk(*m_root, *steps))
        return false;
    Json* node = m_root.get();
    for (const PathStep& step : *steps) {
        if (const auto* name = std::get_if<std::string>(&step))
            node = &(*node)[*name];
        else
            node = &(*node)[std::get<size_t>(step)];
    }
    *node = std::forward<Value>(value);
    return true;
}

bool JsonWriter::setText(const QString& path, const QString& value) {
    return set(path, value.toStdString());
}

bool JsonWriter::setFlag(const QString& path, bool value) {
    return set(path, value);
}

bool JsonWriter::setNumber(const QString& path, qint64 value) {
    return set(path, value);
}

QByteArray JsonWriter::compactText() const {
    const std::string text = m_root->dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QByteArray JsonWriter::indentedText() const {
    const std::string text = m_root->dump(2, ' ', false, Json::error_handler_t::replace);
    // The library breaks lines with LF alone, so each one is widened to CR LF.
    return QByteArray(text.data(), qsizetype(text.size())).replace("\n", "\r\n");
}

void JsonWriter::clear() {
    *m_root = Json::object();
}

} // namespace kl::platform::json
