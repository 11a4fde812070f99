#pragma once

#include <QString>

namespace kl::platform {

// The folder that holds KVDClock.ini, the logs and every other program-owned file: the
// folder the environment variable KESTRELINK_HOME names; else the executable's folder when a
// KVDClock.ini sits there already; else $XDG_DATA_HOME/kestrelink (~/.local/share/kestrelink
// by default), made (mode 0700, like each folder above it that was missing) when missing.
// Read on every call, so a test can point each case at its own temporary folder.
QString programFolder();

// A path inside the program folder; `relative` uses "/" between its parts.
QString programPath(const QString& relative);

// Whether `path` lies inside the program folder (the folder itself or anything below it),
// however either is spelled: through links, "..", or a relative path. Makes no folder.
bool isInProgramFolder(const QString& path);

} // namespace kl::platform
