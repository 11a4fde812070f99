#include "platform/json/json_document.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kl::platform::json {

namespace {

using Json = nlohmann::ordered_json;
using Step = std::variant<std::string, size_t>;

// The steps of `path`; nothing when it is malformed (an empty name, an unclosed or
// non-numeric index).
std::optional<std::vector<Step>> stepsOf(const QString& path) {
    std::vector<Step> steps;
    const QString& text = path;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'[') {
            const qsizetype close = text.indexOf(u']', i);
            bool numeric = false;
            const qulonglong index = text.mid(i + 1, close - i - 1).toULongLong(&numeric);
            if (close < 0 || !numeric)
                return std::nullopt;
            steps.emplace_back(size_t(index));
            i = close + 1;
            if (i < text.size() && text[i] == u'.')
                ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end] != u'.' && text[end] != u'[')
            ++end;
        if (end == i)
            return std::nullopt;
        steps.emplace_back(text.mid(i, end - i).toStdString());
        i = end < text.size() && text[end] == u'.' ? end + 1 : end;
        if (end < text.size() && text[end] == u'.' && i == text.size())
            return std::nullopt;
    }
    return steps;
}

const Json* find(const Json* node, const QString& path) {
    const std::optional<std::vector<Step>> steps = stepsOf(path);
    if (!steps)
        return nullptr;
    for (const Step& step : *steps) {
        if (!node)
            return nullptr;
        if (const auto* name = std::get_if<std::string>(&step)) {
            if (!node->is_object())
                return nullptr;
            const auto member = node->find(*name);
            node = member == node->end() ? nullptr : &*member;
        } else {
            const size_t index = std::get<size_t>(step);
            node = node->is_array() && index < node->size() ? &(*node)[index] : nullptr;
        }
    }
    return node;
}

// True when every step of `steps` that already exists in `root` is of the kind the step
// needs, so walking them with creation cannot fail halfway.
bool canWalk(const Json& root, const std::vector<Step>& steps) {
    const Json* node = &root;
    for (const Step& step : steps) {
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
            if (index >= node->size())
                return true;
            node = &(*node)[index];
        }
    }
    return true;
}

QString fromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// `node` as compact JSON, the members of every object in name order, less the members named
// in `leftOut` at the top. It calls itself once a level, and no value read nests deeper than
// JsonReader::MaxDepth.
void appendCanonical(const Json& node, const std::vector<std::string>& leftOut, std::string& out) {
    if (node.is_array()) {
        out += '[';
        for (size_t i = 0; i < node.size(); ++i) {
            if (i > 0)
                out += ',';
            appendCanonical(node[i], {}, out);
        }
        out += ']';
        return;
    }
    if (!node.is_object()) {
        out += node.dump();
        return;
    }
    std::vector<const std::pair<const std::string, Json>*> members;
    for (const auto& member : node.get_ref<const Json::object_t&>()) {
        if (std::find(leftOut.begin(), leftOut.end(), member.first) == leftOut.end())
            members.push_back(&member);
    }
    std::sort(members.begin(), members.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    out += '{';
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += Json(members[i]->first).dump();
        out += ':';
        appendCanonical(members[i]->second, {}, out);
    }
    out += '}';
}

// Builds the document a peer sent from the parser's events, bounded by its text rather than
// by its shape: an object's members are gathered in a plain list and handed to the ordered
// object once, whole, so no member is checked against every earlier one and nothing built is
// copied as an object grows; a name given twice keeps its first place and its last value, as
// the ordered object would have it. Nesting deeper than JsonReader::MaxDepth, or an object of
// more than JsonReader::MaxMembers members, ends the read.
// With `eachElement` set, the elements of a top-level array are handed to it one at a time as
// each ends, and not kept.
class DocumentBuilder {
public:
    using ElementVisitor = std::function<void(Json&& element)>;

    explicit DocumentBuilder(ElementVisitor eachElement = {})
        : m_eachElement(std::move(eachElement)) {}

    bool topIsArray() const { return m_topIsArray; }
    Json& document() { return m_document; }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) {
        return add(Json(value));
    }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; } // never in JSON text

    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t& name) {
        m_open.back().name = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) {
        if (m_open.empty())
            m_topIsArray = true;
        return open(false);
    }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

private:
    // An object or array not yet ended.
    struct Open {
        bool isObject = false;
        Json::array_t elements;
        std::vector<std::pair<std::string, Json>> members;
        // Where each name stands in `members`, once there are too many to look through.
        std::unordered_map<std::string, std::size_t> placeOf;
        std::string name;
    };
    static constexpr std::size_t MembersLookedThrough = 16;

    bool open(bool isObject) {
        if (m_open.size() >= std::size_t(JsonReader::MaxDepth))
            return false;
        m_open.emplace_back().isObject = isObject;
        return true;
    }

    bool close() {
        Open ended = std::move(m_open.back());
        m_open.pop_back();
        if (!ended.isObject)
            return add(Json(std::move(ended.elements)));
        Json object(Json::value_t::object);
        auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(
            object.get_ref<Json::object_t&>());
        members.reserve(ended.members.size());
        for (auto& [name, value] : ended.members)
            members.emplace_back(std::move(name), std::move(value));
        return add(std::move(object));
    }

    bool add(Json&& value) {
        if (m_open.empty()) {
            m_document = std::move(value);
            return true;
        }
        Open& parent = m_open.back();
        if (!parent.isObject) {
            if (m_eachElement && m_open.size() == 1)
                m_eachElement(std::move(value));
            else
                parent.elements.push_back(std::move(value));
            return true;
        }
        return addMember(parent, std::move(value));
    }

    static bool addMember(Open& object, Json&& value) {
        std::vector<std::pair<std::string, Json>>& members = object.members;
        if (const std::optional<std::size_t> place = placeOf(object)) {
            members[*place].second = std::move(value);
            return true;
        }
        if (members.size() == std::size_t(JsonReader::MaxMembers))
            return false;
        if (!object.placeOf.empty() || members.size() == MembersLookedThrough) {
            if (object.placeOf.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    object.placeOf.emplace(members[i].first, i);
            }
            object.placeOf.emplace(object.name, members.size());
        }
        members.emplace_back(std::move(object.name), std::move(value));
        return true;
    }

    static std::optional<std::size_t> placeOf(const Open& object) {
        if (!object.placeOf.empty()) {
            const auto found = object.placeOf.find(object.name);
            return found == object.placeOf.end() ? std::nullopt
                                                 : std::optional<std::size_t>(found->second);
        }
        for (std::size_t i = 0; i < object.members.size(); ++i) {
            if (object.members[i].first == object.name)
                return i;
        }
        return std::nullopt;
    }

    ElementVisitor m_eachElement;
    std::vector<Open> m_open;
    Json m_document;
    bool m_topIsArray = false;
};

// Reads `utf8` through `builder`; false when it is no JSON or passes a bound.
bool build(const QByteArray& utf8, DocumentBuilder& builder) {
    try {
        return Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &builder);
    } catch (const Json::exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

std::optional<JsonReader> JsonReader::parse(const QByteArray& utf8) {
    DocumentBuilder builder;
    if (!build(utf8, builder))
        return std::nullopt;
    auto root = std::make_shared<Json>(std::move(builder.document()));
    const Json* node = root.get();
    return JsonReader(std::move(root), node);
}

bool JsonReader::readArrayElements(const QByteArray& utf8,
                                   const std::function<bool(const JsonReader&)>& visit) {
    bool visiting = true;
    DocumentBuilder builder([&](Json&& parsed) {
        if (!visiting)
            return;
        auto element = std::make_shared<Json>(std::move(parsed));
        const Json* node = element.get();
        visiting = visit(JsonReader(std::move(element), node));
    });
    return build(utf8, builder) && builder.topIsArray() && visiting;
}

bool JsonReader::isObject() const {
    return m_node && m_node->is_object();
}

bool JsonReader::isArray() const {
    return m_node && m_node->is_array();
}

JsonReader JsonReader::at(const QString& path) const {
    const Json* node = find(m_node, path);
    return node ? JsonReader(m_root, node) : JsonReader();
}

QString JsonReader::text(const QString& path) const {
    const Json* node = find(m_node, path);
    if (!node)
        return QString();
    if (node->is_string())
        return fromStd(node->get_ref<const std::string&>());
    if (node->is_number() || node->is_boolean())
        return fromStd(node->dump());
    return QString();
}

double JsonReader::number(const QString& path) const {
    const Json* node = find(m_node, path);
    if (!node)
        return 0;
    if (node->is_number())
        return node->get<double>();
    if (node->is_string()) {
        bool numeric = false;
        const double value =
            fromStd(node->get_ref<const std::string&>()).trimmed().toDouble(&numeric);
        return numeric ? value : 0;
    }
    return 0;
}

bool JsonReader::flag(const QString& path) const {
    const Json* node = find(m_node, path);
    if (!node)
        return false;
    if (node->is_boolean())
        return node->get<bool>();
    if (node->is_number())
        return node->get<double>() != 0;
    if (node->is_string())
        return fromStd(node->get_ref<const std::string&>())
                   .trimmed()
                   .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

qsizetype JsonReader::arraySize(const QString& path) const {
    const Json* node = find(m_node, path);
    return node && node->is_array() ? qsizetype(node->size()) : 0;
}

JsonReader JsonReader::objectAt(qsizetype index) const {
    if (!isArray() || index < 0 || size_t(index) >= m_node->size())
        return JsonReader();
    const Json* element = &(*m_node)[size_t(index)];
    return element->is_object() ? JsonReader(m_root, element) : JsonReader();
}

QString JsonReader::canonicalText(std::initializer_list<QString> leftOut) const {
    if (!m_node)
        return QString();
    std::vector<std::string> skipped;
    for (const QString& name : leftOut)
        skipped.push_back(name.toStdString());
    std::string text;
    appendCanonical(*m_node, skipped, text);
    return fromStd(text);
}

JsonWriter::JsonWriter() : m_root(std::make_unique<Json>(Json::object())) {}

JsonWriter::~JsonWriter() = default;

template <typename Value> bool JsonWriter::set(const QString& path, Value&& value) {
    const std::optional<std::vector<Step>> steps = stepsOf(path);
    if (!steps || steps->empty() || !canWalk(*m_root, *steps))
        return false;
    Json* node = m_root.get();
    for (const Step& step : *steps) {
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
    return QByteArray(text.data(), qsizetype(text.size())).replace("\n", "\r\n");
}

void JsonWriter::clear() {
    *m_root = Json::object();
}

} // namespace kl::platform::json
