#pragma once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace kl::model {
struct ClockRecord;
}

namespace kl::device_common {

// The identities a clock's pending record holds, each looked up in constant time. Kept as
// 128-bit keys of the identities (seeded afresh in every process), not as the identities
// themselves: a record of two million identities then takes a few tens of megabytes.
class PendingIdentities {
public:
    // The 128-bit key of an identity, by which the pending record knows it.
    struct Key {
        quint64 high = 0;
        quint64 low = 0;
        bool isEmpty() const { return high == 0 && low == 0; }
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) noexcept {
            return size_t(key.low) ^ seed;
        }
    };
    static Key keyOf(QByteArrayView utf8);
    static Key keyOfText(const QString& identity) { return keyOf(identity.toUtf8()); }

    bool contains(const QString& identity) const;
    qsizetype size() const { return m_count; }

private:
    friend class PendingRecord;
    // Makes room for `count` identities; the table never grows after.
    void reserve(qsizetype count);
    void insert(const Key& key);
    qsizetype slotOf(const Key& key) const;

    std::vector<Key> m_slots;
    qsizetype m_count = 0;
};

// The identities of the clockings a device handed over and the program saved, kept per clock
// in the program folder ("PendingClockings_<site>-<clock>.txt", one identity a line with the
// time of its save). A device whose clear or acknowledgement was lost, that confirmed a clear
// and kept its records, or that answered "nothing" once and then served them again, finds
// them here: the download skips them and clears them once more, so no clocking is written
// twice. An identity is kept for RetentionDays from its save, whatever the device answers in
// between; only time takes it out.
class PendingRecord {
public:
    static constexpr qint64 RetentionDays = 45;

    explicit PendingRecord(const model::ClockRecord& clock);

    // The file of the clock's record.
    const QString& path() const { return m_path; }
    // Reads the file once into `identities` (a missing file holds none), leaving out the
    // identities saved more than RetentionDays before `now`; when it met any, the file is
    // rewritten without them, atomically. False, with the reason in `failure`, when the file
    // cannot be read. A rewrite that fails keeps the old file and says why in `rewriteFailure`.
    bool load(const QDateTime& now, PendingIdentities& identities, QString& failure,
              QString& rewriteFailure) const;
    // Appends to `lines` the line that adds `identity`, saved at `savedAt`, to the file.
    static void appendLine(QByteArray& lines, const QString& identity, const QDateTime& savedAt);

private:
    QString m_path;
};

} // namespace kl::device_common
