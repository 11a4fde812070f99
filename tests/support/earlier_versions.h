#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace kl::test {

// The files of tests/earlier_versions: what a device served and what a version before this one
// made of it (see the README there).
QString earlierVersionFile(const QString& name);

// The identities the pending record at `path` holds, its escapes undone, whatever the format
// of each line (the identity alone, or after its save time).
QSet<QString> pendingRecordIdentities(const QString& path);

// The identities of the earlier version's pending record `earlierName` (a file of
// tests/earlier_versions) that the pending record at `path` lacks; a failure of the test when
// the earlier record holds none.
QStringList identitiesMissingFrom(const QString& path, const QString& earlierName);

} // namespace kl::test
