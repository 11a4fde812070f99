#pragma once

#include <QString>

namespace kl::platform {

// Names built from outside data (a card number, a serial number, characters of a clock's
// reply) become file names only through these two checks, so such data can never choose a
// folder, a hidden file or a device.

// True when `part` is not empty and holds only ASCII letters, digits, "_" and "-".
bool isSafeNamePart(const QString& part);

// True when `fileName` is a plain name (no separator, not "." or "..") and `folder` joined
// with it resolves to a file directly inside `folder`; `path` is then that joined path.
bool safePathInFolder(const QString& folder, const QString& fileName, QString& path);

} // namespace kl::platform
