#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kl::platform::json {

// Where a value of the text ends, or why the text is no JSON there.
struct Checked {
    std::size_t end = 0;
    std::string failure; // empty when the value is JSON
};

// Checks the value that starts at `at` (blanks before it skipped) to be JSON, nested at most
// `maxDepth` deep and no object holding more than `maxMembers` members by distinct names.
// Takes time in proportion to the value's text and memory in proportion to its depth.
Checked checkValue(std::string_view text, std::size_t at, int maxDepth, std::size_t maxMembers);

} // namespace kl::platform::json
