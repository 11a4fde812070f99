#include "platform/json/json_text.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <unordered_set>

namespace kl::platform::json {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number the four hex digits at `at` write; -1 when they are not four hex digits.
int hexUnit(std::string_view text, std::size_t at) {
    if (at + 4 > text.size())
        return -1;
    unsigned unit = 0;
    const char* digits = text.data() + at;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    return error == std::errc() && end == digits + 4 ? int(unit) : -1;
}

// The offset just past the checked text (string) that starts at `at`.
std::size_t textEnd(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

// The pieces one after the other (GCC 12 warns falsely of a literal added to a string).
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces)
        text += piece;
    return text;
}

std::string byteWords(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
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
    std::nullopt_t fail(std::size_t at, const std::string& what) {
        failure = joined({"not JSON: ", what, " at byte ", std::to_string(at)});
        return std::nullopt;
    }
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
        std::size_t i = skipBlanks(m_text, at + 1);
        if (i < m_text.size() && m_text[i] == '}')
            return i + 1;
        for (;;) {
            if (i == m_text.size() || m_text[i] != '"')
                return unexpected(i, "a member name");
            const std::optional<std::size_t> nameEnd = text(i);
            if (!nameEnd)
                return std::nullopt;
            if (++members > m_maxMembers && !countDistinct(at, i, names))
                return fail(at, joined({"an object of more than ", std::to_string(m_maxMembers),
                                        " members"}));
            i = skipBlanks(m_text, *nameEnd);
            if (i == m_text.size() || m_text[i] != ':')
                return unexpected(i, "':'");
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
        std::optional<std::size_t> end = m_text[i] == '0' ? std::optional(i + 1) : digits(i);
        if (*end < m_text.size() && m_text[*end] == '.')
            end = digits(*end + 1);
        if (end && *end < m_text.size() && (m_text[*end] == 'e' || m_text[*end] == 'E')) {
            i = *end + 1;
            if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-'))
                ++i;
            end = digits(i);
        }
        return end;
    }

    std::optional<std::size_t> literal(std::size_t at, std::string_view word) {
        if (m_text.substr(at, word.size()) != word)
            return unexpected(at, "a value");
        return at + word.size();
    }

    std::string_view m_text;
    int m_maxDepth;
    std::size_t m_maxMembers;
};

// The length of the UTF-8 sequence at `at`; 0 when the bytes there are not UTF-8.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byteAt(at);
    const unsigned second = byteAt(at + 1);
    const auto continuation = [](unsigned byte) {
        return byte >= 0x80 && byte <= 0xBF;
    };
    std::size_t length = 0;
    bool secondFits = false;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        secondFits = continuation(second);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        secondFits = second >= low && second <= high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        secondFits = second >= low && second <= high;
    }
    if (!secondFits)
        return 0;
    for (std::size_t i = at + 2; i < at + length; ++i)
        if (!continuation(byteAt(i)))
            return 0;
    return length;
}

void appendUtf8(std::string* out, unsigned codePoint) {
    if (!out)
        return;
    if (codePoint < 0x80) {
        *out += char(codePoint);
    } else if (codePoint < 0x800) {
        *out += char(0xC0 | (codePoint >> 6));
        *out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out += char(0xE0 | (codePoint >> 12));
        *out += char(0x80 | ((codePoint >> 6) & 0x3F));
        *out += char(0x80 | (codePoint & 0x3F));
    } else {
        *out += char(0xF0 | (codePoint >> 18));
        *out += char(0x80 | ((codePoint >> 12) & 0x3F));
        *out += char(0x80 | ((codePoint >> 6) & 0x3F));
        *out += char(0x80 | (codePoint & 0x3F));
    }
}

constexpr unsigned Replacement = 0xFFFD;

enum class TextFlaw { None, NotUtf8, NoCharacter };

// The code point of the escape \uXXXX at `at`, with the low surrogate that completes a high
// one; `at` is moved past what was read. A surrogate without its other half is no character.
unsigned escapedCodePoint(std::string_view text, std::size_t& at, TextFlaw& flaw) {
    const auto unit = unsigned(hexUnit(text, at + 2));
    at += 6;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (!high && !low)
        return unit;
    if (high && text.substr(at, 2) == "\\u") {
        const int next = hexUnit(text, at + 2);
        if (next >= 0xDC00 && next <= 0xDFFF) {
            at += 6;
            return 0x10000 + ((unit - 0xD800) << 10) + (unsigned(next) - 0xDC00);
        }
    }
    if (flaw == TextFlaw::None)
        flaw = TextFlaw::NoCharacter;
    return Replacement;
}

// Reads the checked text (string) at `at` into `out` (when given); its first flaw.
TextFlaw readText(std::string_view text, std::size_t at, std::string* out) {
    TextFlaw flaw = TextFlaw::None;
    std::size_t i = at + 1;
    for (;;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"')
            return flaw;
        if (byte == '\\') {
            const char escaped = text[i + 1];
            if (escaped == 'u') {
                appendUtf8(out, escapedCodePoint(text, i, flaw));
                continue;
            }
            constexpr std::string_view From = "\"\\/bfnrt";
            constexpr std::string_view To = "\"\\/\b\f\n\r\t";
            appendUtf8(out, unsigned(char(To[From.find(escaped)])));
            i += 2;
        } else if (byte < 0x80) {
            appendUtf8(out, byte);
            ++i;
        } else if (const std::size_t length = utf8Length(text, i); length > 0) {
            if (out)
                out->append(text.substr(i, length));
            i += length;
        } else {
            if (flaw == TextFlaw::None)
                flaw = TextFlaw::NotUtf8;
            appendUtf8(out, Replacement);
            ++i;
        }
    }
}

// A number in decimal: its significant digits, without zeros at either end, and where the
// decimal point stands among them (3 for "123", -1 for "0.0123", 5 for "123e2").
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    long long point = 0;
};

Decimal decimalOf(std::string_view token) {
    Decimal decimal;
    std::size_t i = 0;
    decimal.negative = token[0] == '-';
    i += decimal.negative ? 1 : 0;
    long long wholeDigits = 0;
    for (; i < token.size() && isDigit(token[i]); ++i, ++wholeDigits)
        decimal.digits += token[i];
    if (i < token.size() && token[i] == '.')
        for (++i; i < token.size() && isDigit(token[i]); ++i)
            decimal.digits += token[i];
    long long exponent = 0;
    if (i < token.size()) { // 'e' or 'E'
        ++i;
        const bool negativeExponent = token[i] == '-';
        i += token[i] == '-' || token[i] == '+' ? 1 : 0;
        // Far past any double, and far from overflowing the point.
        constexpr long long Saturated = 1'000'000'000'000LL;
        for (; i < token.size(); ++i)
            exponent = std::min(Saturated, exponent * 10 + (token[i] - '0'));
        exponent = negativeExponent ? -exponent : exponent;
    }
    const std::size_t lead = decimal.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        decimal.digits.clear();
        return decimal;
    }
    decimal.digits.erase(0, lead);
    decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
    decimal.point = wholeDigits - static_cast<long long>(lead) + exponent;
    return decimal;
}

// The most digits before the point of a number a double holds (1.8e308 has 309).
constexpr long long DoubleDigits = 309;

bool beyondDouble(std::string_view token, const Decimal& decimal) {
    if (decimal.digits.empty() || decimal.point < DoubleDigits)
        return false;
    if (decimal.point > DoubleDigits)
        return true;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc::result_out_of_range || !std::isfinite(value);
}

} // namespace

Checked checkValue(std::string_view text, std::size_t at, int maxDepth, std::size_t maxMembers) {
    Checker checker(text, maxDepth, maxMembers);
    const std::optional<std::size_t> end = checker.value(at, 0);
    return {end.value_or(0), std::move(checker.failure)};
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

std::size_t valueEnd(std::string_view text, std::size_t at) {
    const char first = text[at];
    if (first == '"')
        return textEnd(text, at);
    if (first != '{' && first != '[')
        return at + (first == 'n' || first == 't' ? 4
                     : first == 'f'               ? 5
                                                  : numberToken(text, at).size());
    std::size_t depth = 0;
    std::size_t i = at;
    for (;;) {
        const char c = text[i];
        if (c == '"') {
            i = textEnd(text, i);
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
        ++i;
    }
}

void forEachElement(std::string_view text, std::size_t at,
                    const std::function<bool(std::size_t element)>& visit) {
    std::size_t i = skipBlanks(text, at + 1);
    if (text[i] == ']')
        return;
    while (visit(i)) {
        i = skipBlanks(text, valueEnd(text, i));
        if (text[i] != ',')
            return;
        i = skipBlanks(text, i + 1);
    }
}

void forEachMember(std::string_view text, std::size_t at,
                   const std::function<bool(std::size_t name, std::size_t value)>& visit) {
    std::size_t i = skipBlanks(text, at + 1);
    if (text[i] == '}')
        return;
    for (;;) {
        const std::size_t name = i;
        const std::size_t value = skipBlanks(text, skipBlanks(text, textEnd(text, name)) + 1);
        if (!visit(name, value))
            return;
        i = skipBlanks(text, valueEnd(text, value));
        if (text[i] != ',')
            return;
        i = skipBlanks(text, i + 1);
    }
}

bool decodeText(std::string_view text, std::size_t at, std::string& decoded) {
    return readText(text, at, &decoded) == TextFlaw::None;
}

bool textEquals(std::string_view text, std::size_t at, std::string_view name) {
    const std::string_view raw = text.substr(at + 1, textEnd(text, at) - at - 2);
    if (raw.find('\\') == std::string_view::npos)
        return raw == name;
    std::string decoded;
    decodeText(text, at, decoded);
    return decoded == name;
}

std::string_view numberToken(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && (isDigit(text[end]) || std::string_view("+-.eE").find(text[end]) !=
                                                           std::string_view::npos))
        ++end;
    return text.substr(at, end - at);
}

std::string ownDigits(std::string_view token) {
    if (token.find_first_of("eE") == std::string_view::npos)
        return std::string(token);
    const Decimal decimal = decimalOf(token);
    const std::string sign = decimal.negative ? "-" : "";
    if (decimal.digits.empty())
        return joined({sign, "0"});
    // A fraction is left as written, and so is a number no double holds.
    if (decimal.point < static_cast<long long>(decimal.digits.size()) ||
        decimal.point > DoubleDigits)
        return std::string(token);
    const std::string zeros(std::size_t(decimal.point) - decimal.digits.size(), '0');
    return joined({sign, decimal.digits, zeros});
}

std::optional<double> numberValue(std::string_view token) {
    if (beyondDouble(token, decimalOf(token)))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // Too small for a double is as good as zero.
    return error == std::errc() ? value : 0.0;
}

std::string oddityOf(std::string_view text, std::size_t at) {
    const std::size_t end = valueEnd(text, at);
    for (std::size_t i = at; i < end;) {
        const char c = text[i];
        if (c == '"') {
            const TextFlaw flaw = readText(text, i, nullptr);
            if (flaw == TextFlaw::NotUtf8)
                return "a text with bytes that are not UTF-8";
            if (flaw == TextFlaw::NoCharacter)
                return "a text with an escape that is no character";
            i = textEnd(text, i);
        } else if (c == '-' || isDigit(c)) {
            const std::string_view token = numberToken(text, i);
            if (beyondDouble(token, decimalOf(token)))
                return joined(
                    {"a number beyond a double (", std::to_string(token.size()), " characters)"});
            i += token.size();
        } else {
            ++i;
        }
    }
    return {};
}

} // namespace kl::platform::json
