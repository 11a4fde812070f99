#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kl::platform::json {

// The reading of JSON text where it stands, for JsonReader: a value is named by the offset of
// its first byte in the text, and nothing is built from the text but what is asked of it.
//
// The text is held to JSON's grammar, but a text (string) may hold bytes that are not UTF-8 or
// an escape that is no character (a lone surrogate), and a number may be beyond a double: each
// is a value a peer can send in a record, and said as that record's oddity, never as text that
// is not JSON.

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The offset of the first byte at or after `at` that is no blank.
std::size_t skipBlanks(std::string_view text, std::size_t at);
// The offset just past the value (checked before) that starts at `at`.
std::size_t valueEnd(std::string_view text, std::size_t at);

// Each element of the checked array at `at`, by its offset, until `visit` answers false.
void forEachElement(std::string_view text, std::size_t at,
                    const std::function<bool(std::size_t element)>& visit);
// Each member of the checked object at `at`: the offsets of its name and of its value.
void forEachMember(std::string_view text, std::size_t at,
                   const std::function<bool(std::size_t name, std::size_t value)>& visit);

// The text (string) that starts at `at` as UTF-8, a byte that is not UTF-8 or an escape that
// is no character read as U+FFFD. False when there was such a byte or escape.
bool decodeText(std::string_view text, std::size_t at, std::string& decoded);
// Whether the text at `at` reads as `name` (UTF-8).
bool textEquals(std::string_view text, std::size_t at, std::string_view name);

// The number the four hex digits at `at` write; -1 when they are not four hex digits.
int hexUnit(std::string_view text, std::size_t at);
// The pieces one after the other (GCC 12 warns falsely of a literal added to a string).
std::string joined(std::initializer_list<std::string_view> pieces);

// What in the value at `at` a reader cannot give as the peer sent it, in words; empty when
// nothing: a text with bytes that are not UTF-8 or an escape that is no character, a number
// beyond a double.
std::string oddityOf(std::string_view text, std::size_t at);
// Whether a number in the value at `at` is one the JSON library writes otherwise than in its
// own digits (libraryWritesOtherwise).
bool holdsLibraryRewrittenNumber(std::string_view text, std::size_t at);

} // namespace kl::platform::json
