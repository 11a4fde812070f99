#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QString>

namespace kl::platform::json {

// One step of a path: a member's name (UTF-8) or an array element's index.
using PathStep = std::variant<std::string, std::size_t>;

// The steps of `path` ("Employees[3].CardID"); nothing when it is malformed (an empty name, an
// unclosed or non-numeric index).
std::optional<std::vector<PathStep>> stepsOf(const QString& path);

} // namespace kl::platform::json
