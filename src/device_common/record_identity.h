#pragma once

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

// An identity as a 128-bit key (two hashes of its UTF-8, each seeded afresh in every process),
// for the sets of a download and the pending record, which may hold millions of identities:
// sixteen bytes each rather than the identity's text. Keys live in memory alone, never in a
// file, so the hash may change from one version to the next.
struct IdentityKey {
    quint64 high = 0;
    quint64 low = 0;
    bool operator==(const IdentityKey&) const = default;
};
IdentityKey identityKey(QStringView identity);
// The key of the identity whose UTF-8 is `utf8`, as the pending record holds it: the same key
// identityKey gives the identity as text.
IdentityKey identityKey(QByteArrayView utf8);

// The key is a hash already.
inline size_t qHash(const IdentityKey& key, size_t seed = 0) noexcept {
    return size_t(key.high) ^ seed;
}

} // namespace kl::device_common
