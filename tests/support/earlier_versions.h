#pragma once

#include <QSet>
#include <QString>

namespace kl::test {

// The files of tests/earlier_versions: what a device served and what a version before this one
// made of it (see the README there).
QString earlierVersionFile(const QString& name);

// The identities the pending record at `path` holds, its escapes undone, whatever the format
// of each line (the identity alone, or after its save time).
QSet<QString> pendingRecordIdentities(const QString& path);

} // namespace kl::test
