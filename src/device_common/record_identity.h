#pragma once

#include <cstring>
#include <initializer_list>

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

namespace kl::device_common {

// A record's identity for the pending record: every field the device gives for it, in a
// fixed order, joined with "|". A "\" or "|" inside a field is escaped with "\", so two
// records the device tells apart never share an identity however their fields are cut.
QString recordIdentity(std::initializer_list<QStringView> fields);
// The identity of a record holding a value that cannot be read as the device sent it (such a
// value reads as U+FFFD, so fields alone cannot tell two such records apart): the fields as
// recordIdentity joins them and, as one field more, a digest of the record's text as the device
// sent it. With its extra field it never equals the identity of a record read whole.
QString oddRecordIdentity(std::initializer_list<QStringView> fields, QByteArrayView sentText);

// An identity as a 128-bit key (two hashes of it, each seeded afresh in every process), for
// the sets of a download and the pending record, which may hold millions of identities: sixteen
// bytes each rather than the identity's text. Keys live in memory alone, never in a file, so the
// hash may change from one version to the next. A key hashes the identity as the pending record
// writes it, its backslashes, line feeds and carriage returns escaped (escapedIdentity): the
// record's lines are keyed as they stand, with no look for escapes in each, and the identities
// a device serves, which nearly never hold one, are looked at instead.
struct IdentityKey {
    quint64 high = 0;
    quint64 low = 0;
    bool operator==(const IdentityKey&) const = default;
};
IdentityKey identityKey(QStringView identity);
// The key of the identity whose UTF-8 is `utf8`: the same key identityKey gives it as text.
IdentityKey identityKey(QByteArrayView utf8);

// The keys' secret constants, drawn afresh in every process: no identity a device serves can
// be chosen to share another's key.
struct KeySeeds {
    quint64 high;
    quint64 low;
    quint64 highFactor;
    quint64 lowFactor;
};
const KeySeeds& keySeeds();

namespace key_steps {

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

} // namespace key_steps

// The key of the identity the pending record writes as `written` (escapes made), with keySeeds()
// as `seeds`, in line: a reader of millions of lines takes the seeds once.
inline IdentityKey writtenIdentityKey(QByteArrayView written, const KeySeeds& seeds) {
    using key_steps::folded;
    using key_steps::word;
    // Sixteen bytes a step in two lanes, each over a seed and factor of its own, so that the
    // key's halves fail apart. The length goes in first, so that the last step, which overlaps
    // the one before it rather than being padded, still names the bytes alone.
    const char* const bytes = written.data();
    const qsizetype size = written.size();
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

// The key is a hash already.
inline size_t qHash(const IdentityKey& key, size_t seed = 0) noexcept {
    return size_t(key.high) ^ seed;
}

} // namespace kl::device_common
