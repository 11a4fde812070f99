#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

class QFile;

namespace kl::platform {

// Opens the program's own file at `path` for appending, creating it with `newFileMode` when
// it is missing (`created` then says so). Other users and programs write in the data and
// export folders, so a symbolic link there is never followed and a file that is not a plain
// file of this program's user, or that has a second name (a hard link), is refused. A file it
// finds is never given another mode. -1 with `failure` naming the file when it was
// refused or could not be opened.
int openOwnFileToAppend(const QString& path, mode_t newFileMode, bool& created, QString& failure);

// The same, opening `file` on the file at `path`; false with `failure` set.
bool openOwnFileToAppend(QFile& file, const QString& path, mode_t newFileMode, QString& failure);

// Why the file whose state is `state` cannot be taken as the program's own file at `path`;
// empty when it can.
QString notOwnFileReason(const QString& path, const struct stat& state);

} // namespace kl::platform
