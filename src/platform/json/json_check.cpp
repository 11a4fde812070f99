/*
 * Checks that a JSON value starting at an offset is well formed, using a recursive-descent
 * Checker. Each of its methods takes the offset where its construct begins and returns the offset
 * just past it, or nothing after leaving a message in `failure`. value dispatches on the first
 * byte, and object and array recurse back through value with depth + 1. An object's names are
 * decoded only once its members pass the bound, so a repeated name does not count twice.
 * checkValue runs one Checker and reports an end of 0 when the check failed.
 */
#include "platform/json/json_check.h"

#include <optional>
#include <string>
#include <unordered_set>

#include "platform/json/json_text.h"

namespace kl::platform::json {

namespace {

// The byte at `at` in words: the character itself when it shows, else its hex value.
std::string byteWords(std::string_view text, std::size_t at) {
    // The cast to unsigned keeps bytes from 0x80 upward in the range 0x80..0xFF, so the shifts
    // below index the hex table within its 16 digits; a line feed reads "byte 0x0A".
    const auto byte = static_cast<unsigned char>(text[at]);
    // The blank (0x20) and DEL are given in hex too, since quoted they would not show.
    if (byte > 0x20 && byte < 0x7F)
        return joined({"'", std::string(1, char(byte)), "'"});
    constexpr const char* Hex = "0123456789ABCDEF";
    return std::string("byte 0x") + Hex[byte >> 4] + Hex[byte & 0xF];
}

// Checks JSON text by its grammar, one value and what it holds.
class Checker {
public:
    Checker(std::string_view text, int maxDepth, std::size_t maxMembers)
        : m_text(text), m_maxDepth(maxDepth), m_maxMembers(maxMembers) {}

    // Any byte that starts no other kind falls to number, which reports a value where one is
    // expected: "x" gives "'x' where a value should be".
    std::optional<std::size_t> value(std::size_t at, int depth) {
        at = skipBlanks(m_text, at);
        if (at == m_text.size())
            return fail(at, "the text ends where a value should be");
        switch (m_text[at]) {
        case '{':
            return object(at, depth);
        case '[':
            return array(at, depth);
        case '"':
            return text(at);
        case 't':
            return literal(at, "true");
        case 'f':
            return literal(at, "false");
        case 'n':
            return literal(at, "null");
        default:
            return number(at);
        }
    }

    std::string failure;

private:
    // The return type lets callers write `return fail(...)` from a function returning an optional,
    // and every caller passes the nothing straight up, so the first failure ends the check.
    std::nullopt_t fail(std::size_t at, const std::string& what) {
        failure = joined({"not JSON: ", what, " at byte ", std::to_string(at)});
        return std::nullopt;
    }
    // The end of the text is worded apart because reading m_text[at] there would run past the
    // text.
    std::nullopt_t unexpected(std::size_t at, const std::string& expected) {
        if (at == m_text.size())
            return fail(at, joined({"the text ends where ", expected, " should be"}));
        return fail(at, joined({byteWords(m_text, at), " where ", expected, " should be"}));
    }

    std::optional<std::size_t> object(std::size_t at, int depth) {
        if (depth >= m_maxDepth)
            return fail(
                at, joined({"arrays and objects nested deeper than ", std::to_string(m_maxDepth)}));
        std::size_t members = 0;
        std::unordered_set<std::string> names;
        // An empty object is accepted only straight after '{'; a '}' after a ',' fails the
        // member-name test below, so a trailing comma is refused.
        std::size_t i = skipBlanks(m_text, at + 1);
        if (i < m_text.size() && m_text[i] == '}')
            return i + 1;
        for (;;) {
            if (i == m_text.size() || m_text[i] != '"')
                return unexpected(i, "a member name");
            const std::optional<std::size_t> nameEnd = text(i);
            if (!nameEnd)
                return std::nullopt;
            // Counting stays cheap until the bound is passed; only then are names decoded. With a
            // bound of 2, the names a, b, a make 3 members but 2 distinct names, so the check goes
            // on.
            if (++members > m_maxMembers && !countDistinct(at, i, names))
                return fail(at, joined({"an object of more than ", std::to_string(m_maxMembers),
                                        " members"}));
            i = skipBlanks(m_text, *nameEnd);
            if (i == m_text.size() || m_text[i] != ':')
                return unexpected(i, "':'");
            // With maxDepth 1, "[[]]" passes the outer array at depth 0, but the inner one arrives
            // at depth 1 and fails.
            const std::optional<std::size_t> end = value(i + 1, depth + 1);
            if (!end)
                return std::nullopt;
            i = skipBlanks(m_text, *end);
            if (i < m_text.size() && m_text[i] == '}')
                return i + 1;
            if (i == m_text.size() || m_text[i] != ',')
                return unexpected(i, "',' or '}'");
            i = skipBlanks(m_text, i + 1);
        }
    }

    // Adds the name at `name` to the distinct names of the object at `object`, gathering the
    // earlier ones first; false once they are more than the bound. Only an object past the
    // bound pays for the names.
    bool countDistinct(std::size_t object, std::size_t name,
                       std::unordered_set<std::string>& names) {
        // The set is empty only on the first call past the bound, so the earlier names are
        // gathered once; the walk stops at the current name, which is added below.
        if (names.empty()) {
            forEachMember(m_text, object, [&](std::size_t earlier, std::size_t) {
                if (earlier == name)
                    return false;
                std::string decoded;
                decodeText(m_text, earlier, decoded);
                names.insert(std::move(decoded));
                return true;
            });
        }
        std::string decoded;
        decodeText(m_text, name, decoded);
        names.insert(std::move(decoded));
        return names.size() <= m_maxMembers;
    }

    std::optional<std::size_t> array(std::size_t at, int depth) {
        if (depth >= m_maxDepth)
            return fail(
                at, joined({"arrays and objects nested deeper than ", std::to_string(m_maxDepth)}));
        std::size_t i = skipBlanks(m_text, at + 1);
        if (i < m_text.size() && m_text[i] == ']')
            return i + 1;
        for (;;) {
            const std::optional<std::size_t> end = value(i, depth + 1);
            if (!end)
                return std::nullopt;
            i = skipBlanks(m_text, *end);
            if (i < m_text.size() && m_text[i] == ']')
                return i + 1;
            if (i == m_text.size() || m_text[i] != ',')
                return unexpected(i, "',' or ']'");
            i = skipBlanks(m_text, i + 1);
        }
    }

    // Bytes that are not UTF-8 are let through: they are the oddity of a value, not of the text.
    std::optional<std::size_t> text(std::size_t at) {
        std::size_t i = at + 1;
        for (;;) {
            if (i == m_text.size())
                return fail(at, "the text ends inside the text (string) that starts");
            const auto byte = static_cast<unsigned char>(m_text[i]);
            if (byte == '"')
                return i + 1;
            if (byte < 0x20)
                return fail(i, "a control character inside a text (string)");
            if (byte != '\\') {
                ++i;
                continue;
            }
            // A backslash that is the last byte reads as '\0' and fails below as an escape that is
            // not JSON.
            const char escaped = i + 1 < m_text.size() ? m_text[i + 1] : '\0';
            if (escaped == 'u' && hexUnit(m_text, i + 2) >= 0)
                i += 6;
            else if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos &&
                     escaped != '\0')
                i += 2;
            else
                return fail(i, "an escape that is not JSON");
        }
    }

    std::optional<std::size_t> digits(std::size_t i) {
        if (i == m_text.size() || !isDigit(m_text[i]))
            return unexpected(i, "a digit");
        while (i < m_text.size() && isDigit(m_text[i]))
            ++i;
        return i;
    }

    std::optional<std::size_t> number(std::size_t at) {
        std::size_t i = at;
        if (m_text[i] == '-')
            ++i;
        if (i == m_text.size() || !isDigit(m_text[i]))
            return unexpected(i, i == at ? std::string("a value") : std::string("a digit"));
        // A leading 0 takes no more digits, so in "[012]" the number ends after the 0 and array
        // then reports "'1' where ',' or ']' should be".
        std::optional<std::size_t> end = m_text[i] == '0' ? std::optional(i + 1) : digits(i);
        if (*end < m_text.size() && m_text[*end] == '.')
            end = digits(*end + 1);
        // end may be nothing here when the fraction had no digit, as in "1.", and that failure is
        // returned as it stands.
        if (end && *end < m_text.size() && (m_text[*end] == 'e' || m_text[*end] == 'E')) {
            i = *end + 1;
            if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-'))
                ++i;
            end = digits(i);
        }
        return end;
    }

    std::optional<std::size_t> literal(std::size_t at, std::string_view word) {
        // substr stops at the end of the text, so a cut-off "tru" simply compares unequal.
        if (m_text.substr(at, word.size()) != word)
            return unexpected(at, "a value");
        return at + word.size();
    }

    std::string_view m_text;
    int m_maxDepth;
    std::size_t m_maxMembers;
};

} // namespace

Checked checkValue(std::string_view text, std::size_t at, int maxDepth, std::size_t maxMembers) {
    Checker checker(text, maxDepth, maxMembers);
    const std::optional<std::size_t> end = checker.value(at, 0);
    // On failure end is 0, so callers must tell success by an empty failure text.
    return {end.value_or(0), std::move(checker.failure)};
}

} // namespace kl::platform::json
