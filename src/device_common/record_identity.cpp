/*
 * Joins a record's fields into one escaped text identity and turns identities into 128-bit keys
 * for the download's sets and the pending record. A key is always hashed over the identity as the
 * pending record writes it: bytes holding no backslash, line feed or carriage return are hashed as
 * they stand, others through escapedIdentity first. The seeds are drawn once per process, on the
 * first key, and every later key reuses them.
 */
#include "device_common/record_identity.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "device_common/narrowed_units.h"
#include "device_common/pending_line.h"

namespace kl::device_common {

QString recordIdentity(std::initializer_list<QStringView> fields) {
    // One unit per field beyond their lengths, enough for the separators; escapes may still grow
    // the string past this.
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
            // Escaping keeps cuts apart: {"a|b"} gives "a\|b" while {"a","b"} gives "a|b".
            if (c == u'\\' || c == u'|')
                identity += u'\\';
            identity += c;
        }
    }
    return identity;
}

QString oddRecordIdentity(std::initializer_list<QStringView> fields, QByteArrayView sentText) {
    const QByteArray digest = QCryptographicHash::hash(sentText, QCryptographicHash::Sha256);
    // Sixty-four hex characters, added as one more field after a separator.
    return recordIdentity(fields) + u'|' + QString::fromLatin1(digest.toHex());
}

const KeySeeds& keySeeds() {
    // A function-local static, so the four seeds are drawn once, even when several threads ask
    // first.
    static const KeySeeds seeds = [] {
        QRandomGenerator* const random = QRandomGenerator::system();
        return KeySeeds{random->generate64(), random->generate64(), random->generate64(),
                        random->generate64()};
    }();
    return seeds;
}

IdentityKey identityKey(QByteArrayView utf8) {
    const bool plain = std::none_of(utf8.begin(), utf8.end(),
                                    [](char c) { return c == '\\' || c == '\n' || c == '\r'; });
    // Nearly every identity takes this path, with no copy made.
    if (plain)
        return writtenIdentityKey(utf8, keySeeds());
    return writtenIdentityKey(escapedIdentity(utf8), keySeeds());
}

IdentityKey identityKey(QStringView identity) {
    // Identities are short and nearly always ASCII with nothing to escape, and then written as
    // their units narrowed: made on the stack, not converted on the heap.
    constexpr qsizetype OnStack = 256;
    // Longer identities, and those narrowUnits declines, go through UTF-8 to the byte overload,
    // which gives the same key.
    if (identity.size() <= OnStack) {
        char narrowed[OnStack];
        if (narrowUnits(identity, narrowed))
            return writtenIdentityKey(QByteArrayView(narrowed, identity.size()), keySeeds());
    }
    return identityKey(QByteArrayView(identity.toUtf8()));
}

} // namespace kl::device_common
