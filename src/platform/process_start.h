#pragma once

#include <QString>
#include <QStringList>

namespace kl::platform {

// True when the file at `path` may be run on this program's behalf: an ordinary file owned
// by the user running the program, which neither the group nor others may write. Otherwise
// false, with the reason in `reason`: anybody else able to change the file could make this
// program run code of their choosing.
bool blnIsSafeToRun(const QString& path, QString& reason);

// Starts `program` with `arguments` (an argument list: no shell reads it) in
// `workingFolder`, without waiting for it. False, with the reason in `failure`, when it
// could not be started.
bool blnStartDetached(const QString& program, const QStringList& arguments,
                      const QString& workingFolder, QString& failure);

} // namespace kl::platform
