#pragma once

#include <QString>
#include <QStringList>

namespace kl::platform {

// The folder that holds KVDClock.ini, the logs and every other program-owned file: the
// folder the environment variable KESTRELINK_HOME names; else the executable's folder when a
// KVDClock.ini sits there already; else $XDG_DATA_HOME/kestrelink (~/.local/share/kestrelink
// by default), made (mode 0700, like each folder above it that was missing) when missing.
// Given as the file system resolves it, without links: the folder pinProgramFolder resolved,
// while the place stays the one it was given; else resolved at each call, so a test can point
// each case at its own temporary folder.
QString programFolder();

// The program folder as the start found it: `folder` with every link on the way resolved,
// or `refusal` when a link on the way belongs to a user other than this one and root, who
// could point it at a folder of their choosing whenever they like. `untrusted` names each
// folder on the way to a link that lets another user rename what it holds (and so swap the
// link), with its fix, as foldersAboveUntrusted does.
struct ProgramFolderResolution {
    QString folder;
    QString refusal;
    QStringList untrusted{};
};

// Resolves the program folder once, each link on the way looked at where it lies, and keeps
// the folder it leads to now: from then on programFolder() gives that folder, however a link
// on the way is pointed later. The folders that hold it are the start's to check
// (foldersAboveUntrusted), so that none of them can be renamed by someone else either.
ProgramFolderResolution pinProgramFolder();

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
