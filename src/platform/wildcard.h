#pragma once

#include <QStringView>

namespace kl::platform {

// Whether `name` matches `pattern` whole, "*" standing for any run of characters and "?" for
// any one, letters compared with `letterCase`. Matched by hand: a start matches a score of
// patterns against the program folder, and compiling each into an expression cost more than
// the rest of the start's look at its files.
bool matchesWildcard(QStringView pattern, QStringView name, Qt::CaseSensitivity letterCase);

} // namespace kl::platform
