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

// The identities a clock's pending record holds, each looked up in constant time with the
// time it was last saved or met again. Kept as 96-bit keys of the identities (seeded afresh
// in every process) beside a 32-bit time, not as the identities themselves: a record of two
// million identities then takes a few tens of megabytes.
class PendingIdentities {
public:
    // When `identity` was last saved or met again, in seconds since 1970; -1 when it is not
    // held.
    qint64 lastSaved(const QString& identity) const;
    bool contains(const QString& identity) const { return lastSaved(identity) >= 0; }
    // A record named `name` was saved: `name` is the first field of a held identity. Only a
    // record loaded with its names answers true.
    bool holdsName(const QString& name) const;
    qsizetype size() const { return m_identities.size(); }

private:
    friend class PendingRecord;
    struct Key {
        quint64 high = 0;
        quint32 low = 0;
        // Not part of the key: when the identity was last saved, in seconds since 1970.
        quint32 savedAt = 0;
        bool isEmpty() const { return high == 0 && low == 0; }
        bool sameAs(const Key& other) const { return high == other.high && low == other.low; }
    };
    static Key keyOf(QByteArrayView utf8);
    // An open-addressed table of keys that never grows after it is made.
    class KeyTable {
    public:
        void reserve(qsizetype count);
        // Adds `key` saved at `savedAt`, or moves a held key's time on to it; true when the
        // table held the key already.
        bool insert(Key key, quint32 savedAt);
        // The slot that holds `key`; -1 when none does.
        qsizetype find(const Key& key) const;
        const Key& at(qsizetype slot) const { return m_slots[std::size_t(slot)]; }
        qsizetype slotCount() const { return qsizetype(m_slots.size()); }
        qsizetype size() const { return m_count; }

    private:
        qsizetype startOf(const Key& key) const;
        std::vector<Key> m_slots;
        qsizetype m_count = 0;
    };

    KeyTable m_identities;
    KeyTable m_names;
};

// The identities of the clockings a device handed over and the program saved, kept per clock
// in the program folder ("PendingClockings_<site>-<clock>.txt", one identity a line with the
// time of its save). A device whose clear or acknowledgement was lost, that confirmed a clear
// and kept its records, or that answered "nothing" once and then served them again, finds
// them here: the download skips them and clears them once more, so no clocking is written
// twice. An identity is kept for RetentionDays from the last time a device served it: a
// download that meets it again more than RenewedAfterDays after its last save appends it
// anew, so a record the device still holds is never new. Only time takes it out.
class PendingRecord {
public:
    static constexpr qint64 RetentionDays = 45;
    // A record met again is written anew at most once in this many days: the window then
    // counts from the last day it was served, and a device that keeps serving its records
    // adds a line for each at most once a day.
    static constexpr qint64 RenewedAfterDays = 1;

    explicit PendingRecord(const model::ClockRecord& clock);

    // The file of the clock's record.
    const QString& path() const { return m_path; }
    // Reads the file once into `identities` (a missing file holds none), leaving out the
    // identities saved more than RetentionDays before `now`, and with `withNames` the first
    // field of each identity as a name; when it met lines that passed the window or that a
    // later line of the same identity renewed, the file is rewritten without them,
    // atomically. False, with the reason in `failure`, when the file cannot be read. A
    // rewrite that fails keeps the old file and says why in `rewriteFailure`.
    bool load(const QDateTime& now, PendingIdentities& identities, QString& failure,
              QString& rewriteFailure, bool withNames = false) const;
    // Whether an identity last saved at `lastSaved` (seconds since 1970) and met again at
    // `now` is to be written anew.
    static bool renewalDue(qint64 lastSaved, const QDateTime& now);
    // The head of the lines of identities saved at `savedAt`: made once for a block's lines.
    static QByteArray savedStamp(const QDateTime& savedAt);
    // Appends to `lines` the line that adds `identity`, saved at `savedStamp`, to the file.
    static void appendLine(QByteArray& lines, const QString& identity, QByteArrayView savedStamp);

private:
    QString m_path;
};

} // namespace kl::device_common
