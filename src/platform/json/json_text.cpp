/*
 * Scans JSON text that the checker has already accepted. Most functions index without bounds tests
 * and rely on that check to find the closing quote or bracket. valueEnd, forEachElement and
 * forEachMember move between values by offset, jumping over strings with textEnd so that quotes
 * and brackets inside them are not counted. readText decodes one string into UTF-8, or only
 * inspects it when given no output, and records the first flaw it meets. oddityOf and
 * holdsLibraryRewrittenNumber scan a value byte by byte, skipping strings and testing each number
 * token.
 */
#include "platform/json/json_text.h"

#include <charconv>
#include <string>

#include "platform/json/json_number.h"

namespace kl::platform::json {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The offset just past the checked text (string) that starts at `at`.
std::size_t textEnd(std::string_view text, std::size_t at) {
    // An escape is stepped over as two bytes, so the quote in "a\"b" does not end the text.
    std::size_t i = at + 1;
    while (text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    return i + 1;
}

// The length of the UTF-8 sequence at `at`; 0 when the bytes there are not UTF-8.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t i) {
        // Past the end a byte reads as 0. That is no continuation byte, so a sequence cut off by
        // the end of the text gives 0.
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byteAt(at);
    const unsigned second = byteAt(at + 1);
    const auto continuation = [](unsigned byte) {
        return byte >= 0x80 && byte <= 0xBF;
    };
    std::size_t length = 0;
    bool secondFits = false;
    // The ranges accept only the shortest form of each character. C0, C1, E0 below A0 and F0 below
    // 90 are overlong, ED above 9F encodes surrogates, and F4 above 8F or a lead byte of F5 and up
    // lies past U+10FFFF. For example E2 82 AC gives 3.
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
    // No output means readText is only looking for flaws.
    if (!out)
        return;
    // Encoded by size. For example U+00E9 gives C3 A9: 0xC0 | (0xE9 >> 6) is C3, and 0x80 | (0xE9
    // & 0x3F) is A9.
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
    // The four hex digits follow the backslash and 'u'.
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
    // Only the first flaw is kept. A high surrogate followed by an escape that is not a low one
    // leaves that escape to be read on its own next.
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
                // escapedCodePoint has already moved i past the escape or the pair.
                continue;
            }
            constexpr std::string_view From = "\"\\/bfnrt";
            constexpr std::string_view To = "\"\\/\b\f\n\r\t";
            // Each simple escape maps to the byte at the same position in To; for example "n" is
            // at position 5 in both strings, giving a newline.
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
            // A byte that starts no valid sequence is replaced by U+FFFD, and reading goes on at
            // the next byte.
            if (flaw == TextFlaw::None)
                flaw = TextFlaw::NotUtf8;
            appendUtf8(out, Replacement);
            ++i;
        }
    }
}

} // namespace

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const std::string_view piece : pieces)
        text += piece;
    return text;
}

int hexUnit(std::string_view text, std::size_t at) {
    // Fewer than four bytes left gives -1, as does a digit that is not hex.
    if (at + 4 > text.size())
        return -1;
    unsigned unit = 0;
    const char* digits = text.data() + at;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    // Every one of the four bytes must be consumed, so "12G4" gives -1.
    return error == std::errc() && end == digits + 4 ? int(unit) : -1;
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
    // Brackets are counted at any depth and strings are jumped over whole. For [1,[2],"]"] depth
    // rises to 2, returns to 1, and the end is found only at the last ']'.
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
    // An empty array visits nothing.
    if (text[i] == ']')
        return;
    while (visit(i)) {
        i = skipBlanks(text, valueEnd(text, i));
        // The checked text leaves only a comma or the closing bracket here.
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
        // The value starts after the name, the blanks around the colon, and the colon itself.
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
    // The decoding is written out whether or not it succeeds; only a text without a flaw gives
    // true.
    return readText(text, at, &decoded) == TextFlaw::None;
}

bool textEquals(std::string_view text, std::size_t at, std::string_view name) {
    const std::string_view raw = text.substr(at + 1, textEnd(text, at) - at - 2);
    // With no escape the raw bytes are the text, so they are compared without decoding.
    if (raw.find('\\') == std::string_view::npos)
        return raw == name;
    std::string decoded;
    decodeText(text, at, decoded);
    return decoded == name;
}

std::string oddityOf(std::string_view text, std::size_t at) {
    const std::size_t end = valueEnd(text, at);
    // Reports only the first oddity in the order of the text. Bytes that are neither a quote nor
    // the start of a number are punctuation, blanks or the letters of true, false and null, and
    // are stepped over one at a time.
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
            // For a token of 400 characters this says "a number beyond a double (400 characters)".
            if (beyondDouble(token))
                return joined(
                    {"a number beyond a double (", std::to_string(token.size()), " characters)"});
            i += token.size();
        } else {
            ++i;
        }
    }
    return {};
}

bool holdsLibraryRewrittenNumber(std::string_view text, std::size_t at) {
    const std::size_t end = valueEnd(text, at);
    for (std::size_t i = at; i < end;) {
        const char c = text[i];
        if (c == '"') {
            // Strings are jumped over whole, so digits inside them are never taken for numbers.
            i = textEnd(text, i);
        } else if (c == '-' || isDigit(c)) {
            const std::string_view token = numberToken(text, i);
            if (libraryWritesOtherwise(token))
                return true;
            i += token.size();
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace kl::platform::json
