#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include "device_common/clear_history.h"
#include "device_common/record_identity.h"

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
// became of it and the day it was last saved or met. Kept as 96 bits of the identities' keys
// (IdentityKey), not as the identities themselves: a record of two million identities then
// takes a few tens of megabytes.
class PendingIdentities {
public:
    // What meeting an identity found.
    struct Met {
        Held held = Held::No;
        // Its last line is from an earlier day: the record is to be written anew.
        bool renewalDue = false;
        // The day of its last line before this meeting.
        quint16 lastDay = 0;
    };

    Held held(const QString& identity) const;
    bool contains(const QString& identity) const { return held(identity) != Held::No; }
    // What the record holds of the identity of `key`, which the device has just served on `day`
    // (days since 1970): it is marked as still on the device, so no rewrite forgets it, and as
    // met on that day.
    Met meet(const IdentityKey& key, qint64 day);
    Met meet(const QString& identity, qint64 day) { return meet(identityKey(identity), day); }
    // A record named `name` was saved: `name` is the first field of a held identity. Only a
    // record loaded with its names answers true.
    bool holdsName(const QString& name) const;
    qsizetype size() const { return m_identities.size(); }
    // What the clock did with the clears of the downloads that met its records.
    const ClearHistory& clears() const { return m_clears; }
    // The device served again a record last saved or met on `lastDay`, which a clear takes: the
    // clear it counted from was not carried out (ClearHistory::undoClearOf). That clear when it
    // counted until now.
    std::optional<ClearHistory::UndoneClear> undoClearOf(quint16 lastDay) {
        return m_clears.undoClearOf(lastDay);
    }
    // The latest time in seconds a line of the record was stamped with (the record's own
    // stamps alone, not the time of the file); none when no line has one.
    std::optional<qint64> latestStamp() const { return m_latestStamp; }
    // A line of the record was stamped later than `now`: this computer's clock reads earlier
    // than it did once, so it is wrong now or was then, and no day can be counted by it.
    bool stampedAfter(const QDateTime& now) const {
        return m_latestStamp && *m_latestStamp > now.toSecsSinceEpoch();
    }
    // A line was stamped more than FarAheadSeconds later than `now`: no computer's clock that
    // read wrong for a while stamped it, and no new line takes its time.
    bool stampedFarAhead(const QDateTime& now) const {
        return m_latestStamp && *m_latestStamp > now.toSecsSinceEpoch() + FarAheadSeconds;
    }
    // A computer's clock read a year wrong, or several: taken for this computer's, a time in the
    // record further ahead than this is the record's fault.
    static constexpr qint64 FarAheadSeconds = 10LL * 366 * 24 * 60 * 60;

private:
    friend class PendingRecord;
    friend class PendingKeeping;
    struct Key {
        quint64 high = 0;
        quint32 low = 0;
        // Not part of the key: the Flags of the identity, and the day of its latest line (or
        // of its meeting in this download), in days since 1970.
        quint16 flags = 0;
        quint16 day = 0;
        bool isEmpty() const { return high == 0 && low == 0; }
        bool sameAs(const Key& other) const { return high == other.high && low == other.low; }
    };
    enum Flags : quint16 {
        KeptAsideFlag = 1,
        // Served by the device in this download.
        ServedFlag = 2,
    };
    static Key keyOf(const IdentityKey& identity) {
        Key key{identity.high, quint32(identity.low)};
        // The empty key marks a free slot.
        if (key.isEmpty())
            key.low = 1;
        return key;
    }
    static Held heldAs(quint16 flags);
    void noteStamp(qint64 seconds) {
        m_latestStamp = std::max(m_latestStamp.value_or(seconds), seconds);
    }
    // An open-addressed table of keys that never grows after it is made.
    class KeyTable {
    public:
        void reserve(qsizetype count);
        // Adds `key` with its flags and day, or gives a held key the flags of its later line
        // and the later of the two days; true when the table held the key already.
        bool insert(Key key);
        // The slot that holds `key`; -1 when none does.
        qsizetype find(const Key& key) const;
        const Key& at(qsizetype slot) const { return m_slots[std::size_t(slot)]; }
        Key& at(qsizetype slot) { return m_slots[std::size_t(slot)]; }
        qsizetype slotCount() const { return qsizetype(m_slots.size()); }
        qsizetype size() const { return m_count; }

    private:
        // The key is a hash already: its high bits scaled to the table pick the slot.
        qsizetype startOf(const Key& key) const {
            return qsizetype((unsigned __int128)key.high * m_slots.size() >> 64);
        }
        std::vector<Key> m_slots;
        qsizetype m_count = 0;
    };

    KeyTable m_identities;
    KeyTable m_names;
    ClearHistory m_clears;
    std::optional<qint64> m_latestStamp;
    // Lines of the file that a later line of the same identity renewed.
    qsizetype m_renewedLines = 0;
};

// The identities of the clockings a device handed over and the program saved, kept per clock
// in the program folder ("PendingClockings_<site>-<clock>.txt", one identity a line with the
// time of its save, and whether it went to the reject file rather than the payroll files). A
// device whose clear or acknowledgement was lost, that confirmed a clear and kept its records,
// or that answered "nothing" once and then served them again, finds them here: the download
// skips them and clears them once more, so no clocking is written twice.
//
// A device may leave a record it still holds out of one listing and show it again in the
// next, so one listing alone never takes an identity out: it goes only once whole listings on
// two days, each more than RetentionDays after the first clear the device acknowledged after
// the download that last saved or met it (ClearHistory), did not show it, the second by a
// clock that reads no earlier than any time the record holds. A device that refused or did not
// answer every clear since holds it still, and so does one that served again a record such a
// clear took (the clear was not carried out, so it counts for none). So one download whose
// clock reads wrong forgets nothing alone. An identity met again is written anew at most once
// a day, so its time is that of the last day a device served it. The record is then bounded by
// what the clocks hold plus RetentionDays of downloads.
class PendingRecord {
public:
    static constexpr qint64 RetentionDays = 45;

    explicit PendingRecord(const model::ClockRecord& clock);

    // The day (days since 1970) of `at`, as the record counts days.
    static qint64 dayOf(const QDateTime& at);

    // The file of the clock's record.
    const QString& path() const { return m_path; }
    // Reads the file once into `identities` (a missing file holds none), and with `withNames`
    // the first field of each identity as a name. False, with the reason in `failure`, when
    // the file cannot be read.
    bool load(PendingIdentities& identities, QString& failure, bool withNames = false) const;
    // After a whole listing of the device: forgets the identities `identities` (as load made
    // them, met by the download) holds that the listing did not show and that an earlier whole
    // listing, of a day before `now`'s, left out more than RetentionDays after the first clear
    // their clock acknowledged and did not undo after they were last saved or met, the lines a
    // later line of their identity renewed, and the events of the clock's clears that no identity
    // kept needs. Only when there is such an identity, or when such lines make up more than half
    // the file, is the file rewritten: each identity kept once, those the listing showed stamped
    // `now`, with every line added since the load. The lines stream through a temporary file that
    // replaces the record at once, so a crash leaves the old record or the new one. Nothing changes
    // while `now` is earlier than a time the record holds. False, with the reason, when the record
    // stays as it was.
    bool forgetUnmet(const PendingIdentities& identities, const QDateTime& now,
                     QString& failure) const;

    // The head of the lines of identities saved at `savedAt`: made once for a block's lines.
    // `keptAside`: the lines went to the reject file.
    static QByteArray savedStamp(const QDateTime& savedAt, bool keptAside = false);
    // Appends to `lines` the line that adds `identity`, saved at `savedStamp`, to the file.
    static void appendLine(QByteArray& lines, const QString& identity, QByteArrayView savedStamp);
    // The most bytes the line of `identity` takes after its stamp: three for each of its units
    // (a unit's UTF-8, or an escape), and the line end.
    static qsizetype mostLineBytes(const QString& identity) { return 3 * identity.size() + 1; }
    // Writes the line of appendLine to `out`, which has room for `savedStamp` and
    // mostLineBytes(identity); returns where the line ends.
    static char* writeLine(char* out, const QString& identity, QByteArrayView savedStamp);

private:
    QString m_path;
};

} // namespace kl::device_common
