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

IdentityKey identityKey(QByteArrayView utf8) {
    static const size_t first = size_t(QRandomGenerator::system()->generate64()) | 1;
    static const size_t second = size_t(QRandomGenerator::system()->generate64()) | 1;
    return {quint64(qHashBits(utf8.data(), std::size_t(utf8.size()), first)),
            quint64(qHashBits(utf8.data(), std::size_t(utf8.size()), second))};
}

IdentityKey identityKey(QStringView identity) {
    // Identities are short and nearly always ASCII, whose UTF-8 is its units narrowed: made on
    // the stack in one pass that the compiler turns into vector code, not converted on the heap.
    constexpr qsizetype OnStack = 256;
    if (identity.size() <= OnStack) {
        char narrowed[OnStack];
        const char16_t* units = identity.utf16();
        char16_t allUnits = 0;
        for (qsizetype at = 0; at < identity.size(); ++at) {
            narrowed[at] = char(units[at]);
            allUnits |= units[at];
        }
        if (allUnits < 0x80)
            return identityKey(QByteArrayView(narrowed, identity.size()));
    }
    return identityKey(QByteArrayView(identity.toUtf8()));
}

} // namespace kl::device_common
