#include "support/earlier_versions.h"

#include <QFile>

namespace kl::test {

QString earlierVersionFile(const QString& name) {
    return QStringLiteral(KL_EARLIER_VERSIONS_DIR "/") + name;
}

QSet<QString> pendingRecordIdentities(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> identities;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // "\@<seconds>[:aside] " before the identity.
        if (line.startsWith("\\@"))
            line = line.mid(line.indexOf(' ') + 1);
        QByteArray identity;
        for (qsizetype at = 0; at < line.size(); ++at) {
            const char c = line[at];
            if (c != '\\' || at + 1 == line.size()) {
                identity += c;
                continue;
            }
            const char next = line[++at];
            identity += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
        identities.insert(QString::fromUtf8(identity));
    }
    return identities;
}

} // namespace kl::test
