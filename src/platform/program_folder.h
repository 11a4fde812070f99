#pragma once

#include <QString>
#include <QStringList>

namespace kl::platform {

// The folder that holds KVDClock.ini, the logs and every other program-owned file: the
// folder the environment variable KESTRELINK_HOME names; else the executable's folder when a
// KVDClock.ini sits there already; else $XDG_DATA_HOME/kestrelink (~/.local/share/kestrelink
// by default), made (mode 0700, like each folder above it that was missing) when missing.
// Read on every call, so a test can point each case at its own temporary folder.
QString programFolder();

// The folders above the program folder that the program makes when they are missing: with the
// default place, those below the user's home folder (~/.local and ~/.local/share); none for a
// folder KESTRELINK_HOME or the executable's folder gives.
QStringList foldersMadeAboveProgramFolder();

// A path inside the program folder; `relative` uses "/" between its parts.
QString programPath(const QString& relative);

// Whether `path` lies inside the program folder (the folder itself or anything below it),
// however either is spelled: through links, "..", or a relative path. Makes no folder.
bool isInProgramFolder(const QString& path);

} // namespace kl::platform
