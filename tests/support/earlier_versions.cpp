/*
 * Reads pending record files into sets of identities and compares an earlier version's file with a
 * current one. earlierVersionFile joins a name to a directory fixed at build time.
 * pendingRecordIdentities drops each line's save-time prefix and undoes its escapes.
 * identitiesMissingFrom lists what the current file lacks.
 */
#include "support/earlier_versions.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kl::test {

QString earlierVersionFile(const QString& name) {
    return QStringLiteral(KL_EARLIER_VERSIONS_DIR "/") + name;
}

QSet<QString> pendingRecordIdentities(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty set.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> identities;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // "\@<seconds>[:aside] " before the identity; a line of the clock's clears has no blank.
        if (line.startsWith("\\@")) {
            const qsizetype blank = line.indexOf(' ');
            if (blank < 0)
                continue;
            // For example, "\@12 abc" becomes "abc".
            line = line.mid(blank + 1);
        }
        QByteArray identity;
        for (qsizetype at = 0; at < line.size(); ++at) {
            const char c = line[at];
            if (c != '\\' || at + 1 == line.size()) {
                identity += c;
                continue;
            }
            const char next = line[++at];
            // A lone backslash at the end stays. Any other escaped character stands for itself.
            identity += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        identities.insert(QString::fromUtf8(identity));
    }
    return identities;
}

QStringList identitiesMissingFrom(const QString& path, const QString& earlierName) {
    const QSet<QString> earlier = pendingRecordIdentities(earlierVersionFile(earlierName));
    // ADD_FAILURE does not stop the test, so an empty list is still returned.
    if (earlier.isEmpty())
        ADD_FAILURE() << "no identity in " << earlierName.toStdString();
    const QSet<QString> held = pendingRecordIdentities(path);
    QStringList missing;
    // The order follows the QSet and is not fixed.
    for (const QString& identity : earlier)
        if (!held.contains(identity))
            missing << identity;
    return missing;
}

} // namespace kl::test
