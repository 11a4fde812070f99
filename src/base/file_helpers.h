#pragma once

#include <QString>

namespace kl::base {

// The folder chooser's title, whatever window asks.
inline const QString FolderChooserTitle = QStringLiteral("Select target folder");

// Joins `folder` and `fileName` with exactly one separator. Blanks around both parts are
// dropped. The separator is the folder's last "/" or "\" when it ends in one, else the
// file name's first when it starts with one, else `defaultSeparator`, else "\". Every other
// separator at the joint is removed, so "C:\Data\" + "\file.txt" gives "C:\Data\file.txt".
// Pure text: it neither looks at the file system nor changes "\" into "/".
QString strFileAppendName(const QString& folder, const QString& defaultSeparator,
                          const QString& fileName);

// True when `path` names an ordinary file: not a folder, not hidden (a name starting with
// "."), not a device, pipe or socket. The last part of the path may hold the wildcards "*"
// and "?"; then any ordinary file of that folder matching it gives true. Names match with
// their letter case, as the file system compares them.
bool blnFileExists(const QString& path);

// Creates the folder `folderPath` when no folder of that path exists. Only the last level
// is created: the parent must exist. False with `failure` set when it cannot be created (a
// missing parent, a file of that name, no permission); the caller reports it. Inside the
// program folder the new folder is the user's alone (0700); elsewhere the umask decides.
bool subCreateFolder(const QString& folderPath, QString& failure);

// Makes `folderPath` the process's current folder. False when the system refused it.
bool blnSetCurrentDir(const QString& folderPath);

// Lets the user pick a folder (title "Select target folder"), starting from `path`, which
// first becomes the current folder when it is not empty. On OK `selected` is true and `path`
// the chosen folder; on cancel `selected` is false and `path` unchanged.
void subDirBrowseExisting(QString& path, bool& selected);

// Lets the user pick an existing file. `filter` holds description and pattern pairs
// separated by "|"; `initialFolder` is where the chooser opens when not empty. On OK
// `fileName` becomes the chosen full path, blanks around it dropped; on cancel it stays as
// passed in, so callers that pass it empty read an empty name as a cancel.
void subFileBrowseExisting(const QString& title, const QString& filter, QString& fileName,
                           const QString& initialFolder);

} // namespace kl::base
