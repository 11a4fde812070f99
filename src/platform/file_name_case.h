#pragma once

#include <QString>

namespace kl::platform {

// Files that other programs drop into our folders are named by whoever wrote them:
// "JOBCOSTING.TXT" and "JobCosting.txt" are the same file to us. Every reader of such a file,
// and every writer that replaces one, goes through this lookup so there is only ever one.
//
// Returns the path of the ordinary file that `path` names, spelt as it is on disk: `path`
// itself when a file of exactly that name exists, else the folder's first file (in name
// order) whose name equals the last part of `path` without regard to letter case, else
// `path` unchanged (so a writer creates it under the expected name). Only the last part is
// matched this way; the folder is taken as written.
QString findFileIgnoringCase(const QString& path);

} // namespace kl::platform
