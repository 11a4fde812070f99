#pragma once

#include <QDir>
#include <QStringList>
#include <QStringView>

namespace kl::platform {

// Whether `name` matches `pattern` whole, "*" standing for any run of characters and "?" for
// any one, letters compared with `letterCase`. Matched by hand: a start matches a score of
// patterns against the program folder, and compiling each into an expression cost more than
// the rest of the start's look at its files.
bool matchesWildcard(QStringView pattern, QStringView name, Qt::CaseSensitivity letterCase);

// The names of the files in `folder` that match `pattern` (letters as they stand), in name
// order. A filter of QDir's own compiles the pattern into an expression, which costs a start or
// a save more than the look at the folder itself.
QStringList filesMatching(const QDir& folder, QStringView pattern);

} // namespace kl::platform
