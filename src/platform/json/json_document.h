#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kl::platform::json {

// Paths name a member by its dotted names and array elements by "[index]" counted from 0:
// "Organisation.TradingName", "Employees[3].CardID". The empty path is the value itself.

// A JSON value read from a peer's text, read forgivingly: what is absent, null or of another
// kind reads as empty text, 0 or false, and a number sent as text reads as that number.
// The value is read where it stands in the text, which it shares with every value read from
// it: reading an answer holds little more than its text, whatever its shape. Nothing here
// throws.
class JsonReader {
public:
    // The value that is not there.
    JsonReader() = default;

    // Arrays and objects nest at most this deep in what is read: far beyond any answer a peer
    // gives, and shallow enough that whatever walks a value read (its canonical text) stays
    // within the stack. Deeper text is no answer but a damaged one.
    static constexpr int MaxDepth = 64;
    // An object holds at most this many members: a peer's record, page or settings hold a few
    // hundred at most, and one of more is a damaged answer rather than data.
    static constexpr int MaxMembers = 100'000;

    // The document `utf8` holds; nothing when it is not JSON, nests deeper than MaxDepth or
    // holds an object of more than MaxMembers members, with what was wrong in `failure`.
    // Reading takes time in proportion to the text, however many members an object has. A
    // text (string) with bytes that are not UTF-8 or an escape that is no character, and a
    // number beyond a double, are JSON all the same: see oddity().
    static std::optional<JsonReader> parse(const QByteArray& utf8, QString& failure);
    static std::optional<JsonReader> parse(const QByteArray& utf8);
    // Reads the array `utf8` holds one element at a time: each is checked and handed to
    // `visit` before the next is read. Once `visit` answers false the rest is only checked to
    // be JSON. False when `utf8` is not a JSON array (or passes a bound of parse) or `visit`
    // answered false.
    static bool readArrayElements(const QByteArray& utf8,
                                  const std::function<bool(const JsonReader&)>& visit);

    bool isPresent() const { return m_document != nullptr; }
    bool isObject() const;
    bool isArray() const;

    // The value at `path`; one that is not present when there is none. A member named twice
    // is the value it was given last.
    JsonReader at(const QString& path) const;
    // A text as it stands; true/false as its JSON text; a number as the peer wrote it ("1.50",
    // "-0"), but an integer written with an exponent as its digits ("1e3" reads "1000"); ""
    // for anything else. A byte that is not UTF-8, or an escape that is no character, reads
    // as U+FFFD.
    QString text(const QString& path = {}) const;
    // A number, or a text that reads completely as one; 0 for anything else, and for a
    // number beyond a double.
    double number(const QString& path = {}) const;
    // A count: a whole number of zero or more, in any form of a JSON number ("5", "5.0",
    // "5e0") or as a text that reads as one ("5"); nothing for anything else.
    std::optional<qint64> count(const QString& path = {}) const;
    // true/false, a number (not 0 is true) or the texts "true" and "false" in any letter case;
    // false for anything else.
    bool flag(const QString& path = {}) const;
    // The elements of the array at `path`; 0 when it is no array.
    qsizetype arraySize(const QString& path = {}) const;
    // The names of this object's members, each once, in the order first given; none when it is
    // no object.
    QStringList memberNames() const;
    // Element `index` of this array when it is an object; one that is not present otherwise.
    JsonReader objectAt(qsizetype index) const;
    // Element `index` of this array, whatever it holds; one that is not present when there is
    // none.
    JsonReader elementAt(qsizetype index) const;
    // The value as compact JSON with the members of every object in name order, less the
    // top-level members `leftOut`: the same text however the sender ordered the members.
    QString canonicalText(std::initializer_list<QString> leftOut = {}) const;
    // What the value holds that cannot be read as the peer sent it, in words ("a text with
    // bytes that are not UTF-8", "a text with an escape that is no character", "a number
    // beyond a double (...)"); empty when nothing. A record holding such a value is one to
    // keep aside, not one to read.
    QString oddity() const;
    // The value at `path` as the peer wrote it, escapes and bytes as sent (a text with its
    // quotes); empty when there is none. What names the value back to the peer byte for byte,
    // where the text it reads as cannot.
    QByteArray jsonText(const QString& path = {}) const;
    // The value as this program's JSON readers before its own read it: text() gives a number
    // as the JSON library writes the value it holds ("1e3" as "1000.0", "1.50" as "1.5", "-0"
    // as "0"), here and in every value read from it; all else reads alike. What names a
    // record as those readers named it.
    JsonReader withLibraryNumbers() const;
    // Whether the value holds a number whose text() reads otherwise in withLibraryNumbers().
    bool holdsLibraryRewrittenNumber() const;

private:
    struct Document;
    JsonReader(std::shared_ptr<const Document> document, std::size_t at,
               bool libraryNumbers = false)
        : m_document(std::move(document)), m_at(at), m_libraryNumbers(libraryNumbers) {}
    // The offset of the value at `path`; nothing when there is none.
    std::optional<std::size_t> find(const QString& path) const;

    std::shared_ptr<const Document> m_document;
    std::size_t m_at = 0;
    bool m_libraryNumbers = false;
};

// `text` as a JSON text (string) with its quotes, escaped as JsonWriter escapes it.
QByteArray quotedJsonText(const QString& text);

// A JSON object built member by member: members stay in the order they were first set, and
// texts are escaped as JSON requires, so no value can break out of its quotes.
class JsonWriter {
public:
    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Each sets the value at `path`, creating the objects and array elements on the way (an
    // array grows with nulls up to the index). False when the path is malformed or runs
    // through a value that is neither object nor array; nothing is set then.
    bool setText(const QString& path, const QString& value);
    bool setFlag(const QString& path, bool value);
    bool setNumber(const QString& path, qint64 value);

    // The document as compact UTF-8 text without blanks or line breaks; "{}" when empty.
    QByteArray compactText() const;
    // The document over several lines, members indented by two blanks, lines ended CR LF.
    QByteArray indentedText() const;
    void clear();

private:
    template <typename Value> bool set(const QString& path, Value&& value);

    std::unique_ptr<nlohmann::ordered_json> m_root;
};

} // namespace kl::platform::json
