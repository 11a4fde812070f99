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

// What a clock's pending record holds of an identity.
enum class Held {
    No,
    // Its line went to the payroll files (or the export left it out by its settings).
    Saved,
    // It went to the reject file instead.
    KeptAside,
};

// The identities a clock's pending record holds, each looked up in constant time with what
// became of it. Kept as 96-bit keys of the identities (seeded afresh in every process), not as
// the identities themselves: a record of two million identities then takes a few tens of
// megabytes.
class PendingIdentities {
public:
    Held held(const QString& identity) const;
    bool contains(const QString& identity) const { return held(identity) != Held::No; }
    // What the record holds of `identity`, which the device has just served: it is marked as
    // still on the device, so forgetUnserved keeps it.
    Held meet(const QString& identity);
    // A record named `name` was saved: `name` is the first field of a held identity. Only a
    // record loaded with its names answers true.
    bool holdsName(const QString& name) const;
    qsizetype size() const { return m_identities.size(); }

private:
    friend class PendingRecord;
    struct Key {
        quint64 high = 0;
        quint32 low = 0;
        // Not part of the key: the Flags of the identity.
        quint32 flags = 0;
        bool isEmpty() const { return high == 0 && low == 0; }
        bool sameAs(const Key& other) const { return high == other.high && low == other.low; }
    };
    enum Flags : quint32 {
        KeptAsideFlag = 1,
        // Served by the device in this download.
        ServedFlag = 2,
    };
    static Key keyOf(QByteArrayView utf8);
    static Held heldAs(quint32 flags);
    // An open-addressed table of keys that never grows after it is made.
    class KeyTable {
    public:
        void reserve(qsizetype count);
        // Adds `key` with `flags`, or gives a held key those of its later line; true when the
        // table held the key already.
        bool insert(Key key, quint32 flags);
        // The slot that holds `key`; -1 when none does.
        qsizetype find(const Key& key) const;
        const Key& at(qsizetype slot) const { return m_slots[std::size_t(slot)]; }
        Key& at(qsizetype slot) { return m_slots[std::size_t(slot)]; }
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
// time of its save, and whether it went to the reject file rather than the payroll files). A
// device whose clear or acknowledgement was lost, that confirmed a clear and kept its records,
// or that answered "nothing" once and then served them again, finds them here: the download
// skips them and clears them once more, so no clocking is written twice.
//
// Time takes nothing out: only the device can show that it no longer holds a record. A
// download that listed everything the clock holds (forgetUnserved) keeps what it met and
// saved, and forgets the rest; the record is then bounded by what the clock still holds plus
// that download.
class PendingRecord {
public:
    explicit PendingRecord(const model::ClockRecord& clock);

    // The file of the clock's record.
    const QString& path() const { return m_path; }
    // Reads the file once into `identities` (a missing file holds none), and with `withNames`
    // the first field of each identity as a name. False, with the reason in `failure`, when
    // the file cannot be read.
    bool load(PendingIdentities& identities, QString& failure, bool withNames = false) const;
    // Rewrites the file with the identities `identities` (as load made them) marks as met,
    // each once, and every line added since the load: the device listed everything it holds,
    // and it holds nothing else. The lines stream through a temporary file that replaces the
    // record at once, so a crash leaves the old record or the new one. False, with the reason,
    // when the record stays as it was.
    bool forgetUnserved(const PendingIdentities& identities, QString& failure) const;

    // The head of the lines of identities saved at `savedAt`: made once for a block's lines.
    // `keptAside`: the lines went to the reject file.
    static QByteArray savedStamp(const QDateTime& savedAt, bool keptAside = false);
    // Appends to `lines` the line that adds `identity`, saved at `savedStamp`, to the file.
    static void appendLine(QByteArray& lines, const QString& identity, QByteArrayView savedStamp);

private:
    QString m_path;
};

} // namespace kl::device_common
