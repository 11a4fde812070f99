#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kl::platform::json {

// Numbers of a peer's JSON text, read from their tokens as the peer wrote them.

// The number token at `at`, as the peer wrote it.
std::string_view numberToken(std::string_view text, std::size_t at);
// The number as the peer wrote it, but for an integer written with an exponent, which is
// given as its digits ("1e3" is "1000", "-2.5E1" is "-25").
std::string ownDigits(std::string_view token);
// The number's value; nothing when it is beyond a double.
std::optional<double> numberValue(std::string_view token);
// Whether the number is beyond a double: too large for one (a value too small for one is as
// good as zero).
bool beyondDouble(std::string_view token);
// The number as the JSON library writes the value it reads from it ("1e3" as "1000.0", "1.50"
// as "1.5", "-0" as "0"), as this program's readers before its own gave every number; the
// token as it stands when the library cannot read it.
std::string libraryDigits(std::string_view token);
// Whether libraryDigits gives the number otherwise than ownDigits.
bool libraryWritesOtherwise(std::string_view token);

} // namespace kl::platform::json
