#include "device_common/record_identity.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace kl::device_common {

QString recordIdentity(std::initializer_list<QStringView> fields) {
    qsizetype size = qsizetype(fields.size());
    for (const QStringView field : fields)
        size += field.size();
    QString identity;
    identity.reserve(size);
    bool first = true;
    for (const QStringView field : fields) {
        if (!first)
            identity += u'|';
        first = false;
        for (const QChar c : field) {
            if (c == u'\\' || c == u'|')
                identity += u'\\';
            identity += c;
        }
    }
    return identity;
}

QString oddRecordIdentity(std::initializer_list<QStringView> fields, QByteArrayView sentText) {
    const QByteArray digest = QCryptographicHash::hash(sentText, QCryptographicHash::Sha256);
    return recordIdentity(fields) + u'|' + QString::fromLatin1(digest.toHex());
}

IdentityKey identityKey(QStringView identity) {
    static const size_t first = size_t(QRandomGenerator::system()->generate64()) | 1;
    static const size_t second = size_t(QRandomGenerator::system()->generate64()) | 1;
    return {quint64(qHash(identity, first)), quint64(qHash(identity, second))};
}

} // namespace kl::device_common
