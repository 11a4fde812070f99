#include "device_common/record_identity.h"

#include <cstring>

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

namespace {

// The keys' secret constants, drawn afresh in every process: no identity a device serves can
// be chosen to share another's key.
struct KeySeeds {
    quint64 high;
    quint64 low;
    quint64 highFactor;
    quint64 lowFactor;
};

const KeySeeds& keySeeds() {
    static const KeySeeds seeds = [] {
        QRandomGenerator* const random = QRandomGenerator::system();
        return KeySeeds{random->generate64(), random->generate64(), random->generate64(),
                        random->generate64()};
    }();
    return seeds;
}

// The two halves of `value` times `factor` folded together: each bit of `value` reaches every
// bit of the result.
inline quint64 folded(quint64 value, quint64 factor) {
    const unsigned __int128 product = static_cast<unsigned __int128>(value) * factor;
    return quint64(product) ^ quint64(product >> 64);
}

inline quint64 word(const char* bytes) {
    quint64 value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

IdentityKey identityKey(QByteArrayView utf8) {
    // Sixteen bytes a step in two lanes, each over a seed and factor of its own, so that the
    // key's halves fail apart. The length goes in first, so that the last step, which overlaps
    // the one before it rather than being padded, still names the bytes alone.
    const KeySeeds& seeds = keySeeds();
    const char* const bytes = utf8.data();
    const qsizetype size = utf8.size();
    quint64 high = seeds.high ^ quint64(size);
    quint64 low = seeds.low ^ quint64(size);
    const auto take = [&high, &low, highFactor = seeds.highFactor,
                       lowFactor = seeds.lowFactor](quint64 first, quint64 second) {
        high = folded(first ^ high, second ^ highFactor);
        low = folded(first ^ lowFactor, second ^ low);
    };
    if (size > 16) {
        for (qsizetype at = 0; at + 16 < size; at += 16)
            take(word(bytes + at), word(bytes + at + 8));
        take(word(bytes + size - 16), word(bytes + size - 8));
    } else if (size >= 8) {
        take(word(bytes), word(bytes + size - 8));
    } else {
        quint64 first = 0;
        if (size > 0)
            std::memcpy(&first, bytes, std::size_t(size));
        take(first, 0);
    }
    return {high, low};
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
