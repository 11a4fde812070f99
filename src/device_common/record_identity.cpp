#include "device_common/record_identity.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "device_common/narrowed_units.h"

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

const KeySeeds& keySeeds() {
    static const KeySeeds seeds = [] {
        QRandomGenerator* const random = QRandomGenerator::system();
        return KeySeeds{random->generate64(), random->generate64(), random->generate64(),
                        random->generate64()};
    }();
    return seeds;
}

IdentityKey identityKey(QByteArrayView utf8) {
    return identityKey(utf8, keySeeds());
}

IdentityKey identityKey(QStringView identity) {
    // Identities are short and nearly always ASCII, whose UTF-8 is its units narrowed: made on
    // the stack, not converted on the heap.
    constexpr qsizetype OnStack = 256;
    if (identity.size() <= OnStack) {
        char narrowed[OnStack];
        if (narrowUnits(identity, narrowed).ascii)
            return identityKey(QByteArrayView(narrowed, identity.size()));
    }
    return identityKey(QByteArrayView(identity.toUtf8()));
}

} // namespace kl::device_common
