/*
 * Reads JSON text in place: a JsonReader is a shared, immutable Document (the bytes) plus the
 * offset of one value in it, and nothing is built from the text until it is asked for. parse
 * checks the whole text once, within MaxDepth and MaxMembers, and every later call relies on that
 * check. Each accessor first resolves a path with find, which walks members by decoded name and
 * elements through a cached element index. It then reads the value at the offset it reached.
 * Copies and sub-readers share the Document, so its small index cache is guarded by a mutex.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include <QSet>

#include "platform/json/json_check.h"
#include "platform/json/json_document.h"
#include "platform/json/json_number.h"
#include "platform/json/json_path.h"
#include "platform/json/json_text.h"

namespace kl::platform::json {

namespace {

using Json = nlohmann::ordered_json;
using ElementIndex = std::vector<std::uint32_t>;

// Offsets are kept in 32 bits: a peer's answer is bounded far below.
constexpr qsizetype LargestText = qsizetype(UINT32_MAX);

QString fromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Where the value of a text starts, past a UTF-8 byte order mark and blanks.
std::size_t firstValue(std::string_view text) {
    // A text of only a byte order mark or blanks comes out at text.size(), which parse reports as
    // an empty text.
    const std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    return skipBlanks(text, start);
}

} // namespace

// The text every value read from it stands in, with the element offsets of the arrays read
// by index last, so that reading an array element by element takes time in proportion to it.
// Only a few are kept: an index costs memory in proportion to its array.
struct JsonReader::Document {
    explicit Document(const QByteArray& utf8) : utf8(utf8) {}

    std::string_view text() const { return {utf8.constData(), std::size_t(utf8.size())}; }

    // The cache is kept in order of last use, front first. A hit is spliced to the front. A miss
    // builds the index in two passes: the first counts the elements so that the second can reserve
    // exactly. It is then added at the front, and the least recently used index past KeptIndexes
    // is dropped. The shared_ptr keeps a dropped index alive for any caller still holding it.
    std::shared_ptr<const ElementIndex> elementsOf(std::size_t array) const {
        const std::lock_guard lock(mutex);
        for (auto kept = indexes.begin(); kept != indexes.end(); ++kept) {
            if (kept->first == array) {
                indexes.splice(indexes.begin(), indexes, kept);
                return indexes.front().second;
            }
        }
        auto index = std::make_shared<ElementIndex>();
        std::size_t count = 0;
        // The visitor always answers true, so every element is counted.
        forEachElement(text(), array, [&](std::size_t) { return ++count > 0; });
        index->reserve(count);
        forEachElement(text(), array, [&](std::size_t element) {
            // Offsets fit 32 bits because parse and readArrayElements refuse texts larger than
            // UINT32_MAX bytes.
            index->push_back(std::uint32_t(element));
            return true;
        });
        indexes.emplace_front(array, index);
        if (indexes.size() > KeptIndexes)
            indexes.pop_back();
        return index;
    }

    // Enough for the arrays a reader walks nested in one another.
    static constexpr std::size_t KeptIndexes = 4;
    const QByteArray utf8;
    // Copies of a reader share the document, whichever thread reads them.
    mutable std::mutex mutex;
    // Pairs of an array's offset and its element offsets, most recently used first.
    mutable std::list<std::pair<std::size_t, std::shared_ptr<const ElementIndex>>> indexes;
};

namespace {

// `at` as compact JSON, the members of every object in name order (a name given twice with
// its last value), less the members named in `leftOut` at the top; scalars as the JSON
// library writes them ("1.50" as 1.5), as they always were, so that the identities of records
// saved before still read the same. It calls itself once a level, and no value read nests
// deeper than JsonReader::MaxDepth.
void appendCanonical(std::string_view text, std::size_t at, const std::vector<std::string>& leftOut,
                     std::string& out) {
    const char first = text[at];
    if (first == '[') {
        out += '[';
        bool firstElement = true;
        forEachElement(text, at, [&](std::size_t element) {
            if (!std::exchange(firstElement, false))
                out += ',';
            appendCanonical(text, element, {}, out);
            return true;
        });
        out += ']';
    } else if (first == '{') {
        std::vector<std::pair<std::string, std::size_t>> members;
        forEachMember(text, at, [&](std::size_t name, std::size_t value) {
            std::string decoded;
            decodeText(text, name, decoded);
            if (std::find(leftOut.begin(), leftOut.end(), decoded) == leftOut.end())
                members.emplace_back(std::move(decoded), value);
            return true;
        });
        // Stable, so members with one name keep their order in the text.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        bool firstMember = true;
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Only the last of a run of equal names is written. For {"b":1,"a":2,"b":3} the sorted
            // list is a:2, b:1, b:3; b:1 is skipped, giving {"a":2,"b":3}.
            if (i + 1 < members.size() && members[i + 1].first == members[i].first)
                continue;
            if (!std::exchange(firstMember, false))
                out += ',';
            // The name is escaped again by the library, so equal names always write the same
            // bytes, however the peer escaped them.
            out += Json(members[i].first).dump();
            out += ':';
            appendCanonical(text, members[i].second, {}, out);
        }
        out += '}';
    } else if (first == '"') {
        std::string decoded;
        decodeText(text, at, decoded);
        out += Json(std::move(decoded)).dump();
    } else if (first == '-' || (first >= '0' && first <= '9')) {
        out += libraryDigits(numberToken(text, at));
    } else {
        // Only true, false and null reach here; their bytes are copied unchanged.
        out += text.substr(at, valueEnd(text, at) - at);
    }
}

} // namespace

std::optional<JsonReader> JsonReader::parse(const QByteArray& utf8, QString& failure) {
    // Offsets are kept in 32 bits, so a text larger than UINT32_MAX bytes is refused before
    // anything is read.
    if (utf8.size() > LargestText) {
        failure = QStringLiteral("not JSON that can be read: a text of 4 GiB or more");
        return std::nullopt;
    }
    auto document = std::make_shared<const Document>(utf8);
    const std::string_view text = document->text();
    const std::size_t at = firstValue(text);
    if (at == text.size()) {
        failure = QStringLiteral("not JSON: an empty text");
        return std::nullopt;
    }
    // A non-empty failure rejects the text. Otherwise checked.end is the offset just past the
    // value.
    const Checked checked = checkValue(text, at, MaxDepth, MaxMembers);
    if (!checked.failure.empty()) {
        failure = fromStd(checked.failure);
        return std::nullopt;
    }
    // Only blanks may follow the value. For "{} x" the failure names byte 3.
    if (const std::size_t after = skipBlanks(text, checked.end); after < text.size()) {
        failure = QStringLiteral("not JSON: more text after the value at byte %1").arg(after);
        return std::nullopt;
    }
    return JsonReader(std::move(document), at);
}

std::optional<JsonReader> JsonReader::parse(const QByteArray& utf8) {
    QString failure;
    return parse(utf8, failure);
}

// Reads the elements of a top-level array one at a time. Each element is checked on its own, one
// level below MaxDepth for the enclosing array, and is handed to visit as soon as it passes. Once
// visit answers false, no more elements are visited, but the rest of the text is still checked.
// Elements before a malformed one have already been visited when false is returned.
bool JsonReader::readArrayElements(const QByteArray& utf8,
                                   const std::function<bool(const JsonReader&)>& visit) {
    if (utf8.size() > LargestText)
        return false;
    auto document = std::make_shared<const Document>(utf8);
    const std::string_view text = document->text();
    std::size_t i = firstValue(text);
    if (i == text.size() || text[i] != '[')
        return false;
    bool visiting = true;
    i = skipBlanks(text, i + 1);
    // An empty array ("[]") skips the loop and is read as true when nothing follows it.
    bool ended = i < text.size() && text[i] == ']';
    while (!ended) {
        const Checked element = checkValue(text, i, MaxDepth - 1, MaxMembers);
        if (!element.failure.empty())
            return false;
        if (visiting)
            visiting = visit(JsonReader(document, skipBlanks(text, i)));
        i = skipBlanks(text, element.end);
        // After an element only a comma or the closing bracket may come.
        if (i == text.size() || (text[i] != ',' && text[i] != ']'))
            return false;
        ended = text[i] == ']';
        if (!ended)
            i = skipBlanks(text, i + 1);
    }
    // True only when nothing but blanks follows the ']' and visit never answered false.
    return skipBlanks(text, i + 1) == text.size() && visiting;
}

bool JsonReader::isObject() const {
    // A default reader has no document, so it is neither an object nor an array.
    return m_document && m_document->text()[m_at] == '{';
}

bool JsonReader::isArray() const {
    return m_document && m_document->text()[m_at] == '[';
}

// A name step finds a value only in an object, and an index step only in an array. A missing
// member, an index out of range or a step into any other kind of value gives nothing. With no
// steps, the reader's own value is found.
std::optional<std::size_t> JsonReader::find(const QString& path) const {
    const std::optional<std::vector<PathStep>> steps = stepsOf(path);
    if (!m_document || !steps)
        return std::nullopt;
    const std::string_view text = m_document->text();
    std::optional<std::size_t> at = m_at;
    for (const PathStep& step : *steps) {
        // Set on entry to each step: it is m_at at first and is checked at the end of every step.
        const std::size_t node = *at;
        at.reset();
        if (const auto* name = std::get_if<std::string>(&step)) {
            if (text[node] == '{')
                forEachMember(text, node, [&](std::size_t member, std::size_t value) {
                    // Every member is visited, so a name given twice finds its last value, as
                    // appendCanonical keeps it.
                    if (textEquals(text, member, *name))
                        at = value;
                    return true;
                });
        } else if (text[node] == '[') {
            // The index is cached, so a loop over "Items[0]", "Items[1]" and onward builds it only
            // once.
            const std::shared_ptr<const ElementIndex> elements = m_document->elementsOf(node);
            const std::size_t index = std::get<std::size_t>(step);
            if (index < elements->size())
                at = (*elements)[index];
        }
        if (!at)
            return std::nullopt;
    }
    return at;
}

JsonReader JsonReader::at(const QString& path) const {
    const std::optional<std::size_t> found = find(path);
    return found ? JsonReader(m_document, *found, m_libraryNumbers) : JsonReader();
}

QString JsonReader::text(const QString& path) const {
    const std::optional<std::size_t> at = find(path);
    if (!at)
        return QString();
    const std::string_view text = m_document->text();
    // The text was checked, so the first byte tells the kind of value. Any byte not listed opens a
    // number.
    switch (text[*at]) {
    case '"': {
        std::string decoded;
        // A byte that is not UTF-8, or a lone surrogate, reads as U+FFFD.
        decodeText(text, *at, decoded);
        return fromStd(decoded);
    }
    case 't':
        return QStringLiteral("true");
    case 'f':
        return QStringLiteral("false");
    case 'n':
    case '{':
    case '[':
        return QString();
    default: {
        const std::string_view token = numberToken(text, *at);
        // Digits are written as the library writes them after withLibraryNumbers, otherwise by
        // ownDigits.
        return QString::fromStdString(m_libraryNumbers ? libraryDigits(token) : ownDigits(token));
    }
    }
}

double JsonReader::number(const QString& path) const {
    const std::optional<std::size_t> at = find(path);
    if (!at)
        return 0;
    const std::string_view text = m_document->text();
    const char first = text[*at];
    // A number numberValue gives no value for reads as 0.
    if (first == '-' || (first >= '0' && first <= '9'))
        return numberValue(numberToken(text, *at)).value_or(0);
    if (first != '"')
        return 0;
    bool numeric = false;
    // A string holding a number (" 2.5 " gives 2.5) is read through text(), which walks the path a
    // second time. Any other string gives 0.
    const double value = this->text(path).trimmed().toDouble(&numeric);
    return numeric ? value : 0;
}

std::optional<qint64> JsonReader::count(const QString& path) const {
    const std::optional<std::size_t> at = find(path);
    if (!at)
        return std::nullopt;
    const std::string_view text = m_document->text();
    const char first = text[*at];
    // Stays -1, and is refused below, for true, false, null, objects and arrays.
    double value = -1;
    if (first == '-' || (first >= '0' && first <= '9')) {
        value = numberValue(numberToken(text, *at)).value_or(-1);
    } else if (first == '"') {
        bool numeric = false;
        value = this->text(path).trimmed().toDouble(&numeric);
        if (!numeric)
            return std::nullopt;
    }
    // Beyond 2^53 a double no longer holds every whole number.
    constexpr double LargestExact = 9007199254740992.0;
    // The negated test also refuses NaN. 3 and "7" pass; 2.5, -1 and 2^53 + 2 do not.
    if (!(value >= 0) || value > LargestExact || value != std::floor(value))
        return std::nullopt;
    return qint64(value);
}

bool JsonReader::flag(const QString& path) const {
    const std::optional<std::size_t> at = find(path);
    if (!at)
        return false;
    const std::string_view text = m_document->text();
    const char first = text[*at];
    if (first == 't' || first == 'f')
        return first == 't';
    if (first == '-' || (first >= '0' && first <= '9'))
        return numberValue(numberToken(text, *at)).value_or(1) != 0;
    if (first == '"')
        return this->text(path).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

qsizetype JsonReader::arraySize(const QString& path) const {
    const std::optional<std::size_t> at = find(path);
    // Zero also for a path that is missing, so an empty array and no array read the same.
    if (!at || m_document->text()[*at] != '[')
        return 0;
    return qsizetype(m_document->elementsOf(*at)->size());
}

QStringList JsonReader::memberNames() const {
    QStringList names;
    if (!isObject())
        return names;
    QSet<QString> met;
    const std::string_view text = m_document->text();
    forEachMember(text, m_at, [&](std::size_t name, std::size_t) {
        std::string decoded;
        decodeText(text, name, decoded);
        QString member = fromStd(decoded);
        // Names are listed in the order first met, each once however often it is repeated.
        if (!met.contains(member)) {
            met.insert(member);
            names.append(std::move(member));
        }
        return true;
    });
    return names;
}

JsonReader JsonReader::objectAt(qsizetype index) const {
    const JsonReader element = elementAt(index);
    return element.isObject() ? element : JsonReader();
}

JsonReader JsonReader::elementAt(qsizetype index) const {
    // Negative, out of range or not an array all give a default reader. A found element keeps this
    // reader's way of writing numbers.
    if (!isArray() || index < 0)
        return JsonReader();
    const std::shared_ptr<const ElementIndex> elements = m_document->elementsOf(m_at);
    if (std::size_t(index) >= elements->size())
        return JsonReader();
    return JsonReader(m_document, (*elements)[std::size_t(index)], m_libraryNumbers);
}

QString JsonReader::canonicalText(std::initializer_list<QString> leftOut) const {
    if (!m_document)
        return QString();
    std::vector<std::string> skipped;
    // Converted to UTF-8 to match the decoded names. They are left out only at the top level.
    for (const QString& name : leftOut)
        skipped.push_back(name.toStdString());
    std::string text;
    appendCanonical(m_document->text(), m_at, skipped, text);
    return fromStd(text);
}

QByteArray JsonReader::jsonText(const QString& path) const {
    const std::optional<std::size_t> at = find(path);
    if (!at)
        return QByteArray();
    const std::string_view text = m_document->text();
    // The value's bytes exactly as sent, with blanks and escapes inside it kept.
    return QByteArray(text.data() + *at, qsizetype(valueEnd(text, *at) - *at));
}

JsonReader JsonReader::withLibraryNumbers() const {
    // A copy whose text() writes numbers as the library writes them.
    return m_document ? JsonReader(m_document, m_at, true) : JsonReader();
}

bool JsonReader::holdsLibraryRewrittenNumber() const {
    return m_document && json::holdsLibraryRewrittenNumber(m_document->text(), m_at);
}

QString JsonReader::oddity() const {
    return m_document ? fromStd(oddityOf(m_document->text(), m_at)) : QString();
}

} // namespace kl::platform::json
