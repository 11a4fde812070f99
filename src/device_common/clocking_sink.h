#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>

#include "command_run/run_session.h"
#include "device_common/clocking_store.h"
#include "device_common/identity_key_set.h"
#include "device_common/pending_record.h"
#include "device_common/record_identity.h"

namespace kl::platform::journal {
class AppendTransaction;
} // namespace kl::platform::journal
namespace kl::exporting {
class RejectedLines;
}

namespace kl::device_common {

// One clocking as a device hands it over: how the device names it (a record ID, a time
// stamp's ID, a person and a time, the line as received) and its export line, without a line
// end. An empty line writes nothing (a record the export leaves out) but the record is still
// saved and cleared.
struct SinkRecord {
    QString identity;
    QString line;
    // Why the family keeps the record out of the export (a value the export cannot carry, a
    // time no clocking has): its line goes to the reject file with this reason instead, in
    // the same save, and the record is cleared with the block.
    QString rejectReason = {};
    // How the family named the record before its identities held everything the device gives,
    // when that differs: a pending record written then still keeps such a record from being
    // saved twice.
    QString formerIdentity = {};
    // How the device acknowledges the record when it acknowledges by a name alone (the cloud
    // service's TimeStampID): the first field of its identity; empty for a record without
    // one. A named record whose identity is new while an earlier download saved its name is
    // the same record changed at the device since: it goes to the reject file, never to the
    // export a second time.
    QString name = {};
    // No clear can take the record (the device gives it nothing a clear names): it stays on the
    // device, and its family says so on every download, so it is counted apart (SinkResult).
    bool leftOnDevice = false;
    // How versions before this one named the record, when they read one of its values
    // otherwise (a number "1e3" as "1000.0"); empty when they named it as this one does. Met
    // as the identity is, and written beside it whenever the record is saved or met, so that
    // neither this version nor such an earlier one takes the record for new.
    QString earlierIdentity = {};
    // The key of `identity` (identityKey), when the family made it already to count the
    // record's repeats: the sink makes it no second time.
    std::optional<IdentityKey> key = {};
};

// What the device answered to the clear or acknowledgement of a saved block.
struct ClearAnswer {
    // The device confirmed that it let every record of the block go.
    bool cleared = false;
    // Why not, for the result line.
    QString failure;
};

// What became of one block.
struct SinkResult {
    // The block's new records are in the export files, on the disk, and in the pending
    // record; false also for a block refused before anything was written.
    bool saved = false;
    // Refused before anything was written: the device served again what this download saved
    // (servedAgain counting those a clear takes), or the block would take the download past its
    // ceiling. Otherwise a block not saved is one the files could not take.
    bool refused = false;
    // Lines at least one export file took, and lines kept in the reject file instead of every
    // one (by the export files or by the family).
    qsizetype written = 0;
    qsizetype rejected = 0;
    // Of the written, those an export file refused while another took them, by file.
    QList<model::DestinationRefusal> refusedBy;
    // Export files the system refused to open, whose lines went to a numbered alternate.
    QList<model::AlternateDestination> inAlternates;
    // Records left out as an earlier download (the pending record) saved them, met for the
    // first time in this download; and those of them that went to the reject file then, not to
    // the payroll files. A download's counts count each record once.
    qsizetype repeated = 0;
    qsizetype repeatedAside = 0;
    // Records left out as this download met them before, earlier in the block or in an earlier
    // block: counted once already, as saved, kept aside or left out.
    qsizetype listedAgain = 0;
    // Of the rejected, and of the repeatedAside: records left on the device
    // (SinkRecord::leftOnDevice).
    qsizetype leftKeptAside = 0;
    qsizetype leftAsideBefore = 0;
    // Of the rejected: named records an earlier download saved with other content.
    qsizetype changed = 0;
    // Records this download had not met before the block: the new ones and those an earlier
    // download saved. A block of none brought nothing.
    qsizetype firstMet = 0;
    // Records this download met before the block that a clear could have taken: served again,
    // they are the device going round its list.
    qsizetype servedAgain = 0;
    // The block holds records an acknowledged clear of an earlier download took, that download
    // having listed everything the device held: the device keeps what it was told it may remove
    // (KeptWhatItCleared), unless it left records out of that listing.
    bool clearUndone = false;
    // The archive copies hold the new lines too (a failed copy is said, the export stays), and
    // why they do not.
    bool archived = true;
    QString archiveFailure;
    // The clear went out and the device confirmed it.
    bool cleared = false;
    // Why the block was not saved or not cleared.
    QString failure;
};

// Extra writes of a save in the same unit, given the indexes of the block's new records (the
// cloud's own copy of what it served).
using SinkExtraWrite =
    std::function<bool(platform::journal::AppendTransaction& unit, const QList<qsizetype>& fresh)>;

// Where every family's downloaded clockings go. One sink serves one download from one clock:
// it drops what was saved before (within the block, in this download, in the clock's pending
// record), saves the rest through the export writer with the pending record in the same unit
// (a crash leaves both or neither), then clears. A save is never undone once its clear or
// acknowledgement went out, whatever the answer: the pending record makes the device's next
// serving of the same records harmless.
class ClockingSink {
public:
    struct Options {
        // The download clears what it saves; one that does not keeps no pending record.
        bool clears = true;
        // The records carry names (SinkRecord::name): the pending record is read with them.
        bool named = false;
        // The archive copies are written after the export.
        bool archive = true;
        SinkExtraWrite extraWrite;
    };

    // Most records one download takes, whatever the device says it holds.
    static constexpr qint64 MaxRecords = 1'000'000;

    // One download of the session's clock into `store`, which outlives the sink. The
    // download's saves are flushed by flushSaved(), which its end must call; the session's
    // deadline is a ceiling.
    ClockingSink(ClockingStore& store, const command_run::RunSession& session, Options options);
    ClockingSink(const ClockingSink&) = delete;
    ClockingSink& operator=(const ClockingSink&) = delete;

    // False, with the reason, when the clock's pending record cannot be read: nothing may be
    // downloaded then, since nothing would tell what was saved before.
    bool open(QString& failure);

    // Saves `block` and, once it is saved, clears it with `clear` (which gets the block's
    // records, the repeated ones too: they are still on the device). The save reads no STOP:
    // STOP may break off only the clear, which then leaves the block saved and uncleared.
    SinkResult take(const QList<SinkRecord>& block,
                    const std::function<ClearAnswer(const QList<SinkRecord>& block)>& clear);
    // The save alone, for a device that is cleared by the exchange's next request.
    SinkResult save(const QList<SinkRecord>& block);

    // False, with the reason, once the download has reached a ceiling of its own: its record
    // count or its time limit, or a device's claim of more records than a download takes.
    bool withinCeiling(QString& reason, qint64 claimed = 0) const;

    // Each save is durable through its journal; the files themselves are flushed here, once
    // for every block saved so far, and kept locked against readers until then. False, with the
    // file and the system's reason, when one could not be flushed, or the journal of an earlier
    // save could not be completed: the journal then stays for the next save or start. An archive
    // file the system would not flush on the second try either is left out with its folder
    // (said in `archiveFailure`, empty when none was): the payroll files go on.
    bool flushSaved(QString& failure, QString& archiveFailure);
    // What the download's saves found of an earlier save's journal and set aside
    // (AppendTransaction::setAsideNotice): lines only that journal held, now in no payroll file.
    const QStringList& setAsideJournals() const { return m_setAsideJournals; }

    // New records saved so far in this download (the export's lines, rejected ones included).
    qsizetype savedCount() const { return m_saved; }

    // The device listed everything it holds in this download: the clock's pending record
    // forgets what the listing did not show and no download met for its retention days
    // (PendingRecord::forgetUnmet), and notes the listing, by which the next download's may
    // forget. Neither while this computer's clock reads earlier than a time the record holds.
    // When the record could not be rewritten or the listing noted, or its note not put on the
    // disk (the save journal then keeps it), the answer says why, as the audit log does; else it
    // is empty.
    QString forgetUnmet();
    // The download ended with every clear it sent acknowledged: the clock's pending record
    // notes it, once the download saved a record a clear takes, as the days of what the
    // download met count from it (ClearHistory). When it cannot be noted (the days then count
    // from a later clear), the answer says why, as the audit log does; else it is empty.
    QString noteCleared();
    // How far the clock's downloads that the end rule ended read, as its pending record notes
    // them (ClearHistory::ruleEndedReads), readers' pace counting from the earlier of the note's
    // time and ClearHistory::readersPaceFrom (`now` for a record without events); none for a
    // download that does not clear, which keeps no pending record. A time ahead of `now` (this
    // computer's clock, in seconds), from a run while it read wrong or a clock's stamps ahead,
    // counts as `now`, said once in the audit log and among the notices: the note of the next
    // download the rule ends holds it no longer.
    ClearHistory::RuleEndedReads ruleEndedReads(qint64 now) const;
    // The end rule ended this download: the clock's pending record notes `reads` (its latest 0
    // where what the download read gives no cause to read further), for the clock's next download
    // to read as far. When it cannot be noted, the answer says why, as the audit log does; else it
    // is empty.
    QString noteRuleEnded(const ClearHistory::RuleEndedReads& reads);
    // The time the pending record's new lines take: this computer's clock, or the latest time
    // the record holds while the clock reads earlier, so that the record's times never run back
    // and no day counts from a time the clock read wrong; but never a time years ahead of the
    // clock, which no clock reading wrong for a while stamped.
    QDateTime recordNow() const;

private:
    // Where the records of a block stand.
    struct Sorted {
        // The places of the records new to this download, which join it at once.
        std::vector<qsizetype> fresh;
        // Of those, the named records an earlier download saved with other content.
        std::vector<qsizetype> changed;
        // The places of the records an earlier download saved, and of those the ones it kept
        // aside.
        std::vector<qsizetype> earlier;
        std::vector<qsizetype> earlierAside;
        // Of the earlier, the ones the pending record knows by some of their identities alone
        // (former or earlier), which are written under their identity, and their earlier one,
        // with this save.
        std::vector<qsizetype> renamed;
        // Of the earlier, the ones met again on a later day than their last line, written anew
        // with this save; and of those, the ones kept aside.
        std::vector<qsizetype> renewed;
        std::vector<qsizetype> renewedAside;
        // Records left out as saved before (SinkResult::repeated, repeatedAside), and as met
        // before in this download (SinkResult::listedAgain).
        qsizetype savedBefore = 0;
        qsizetype keptAsideBefore = 0;
        qsizetype listedAgain = 0;
        // Of those kept aside before, the ones left on the device.
        qsizetype leftAsideBefore = 0;
        // Records this download met before that a clear could have taken (servedAgain).
        qsizetype servedAgain = 0;
        // An earlier download's acknowledged clear took one of the records (clearUndone).
        bool clearUndone = false;
    };
    // `keys` are those of the block's identities, each made once for the block.
    Sorted sort(const QList<SinkRecord>& block, const std::vector<IdentityKey>& keys);
    // Says that the record holds a time years ahead of this computer's clock, which keeps it
    // from forgetting anything.
    void sayStampedFarAhead(const QDateTime& now) const;
    // The device served again a record an earlier download saved or met on `lastDay`: a clear
    // it acknowledged since was not carried out, and counts for no record it took
    // (PendingIdentities::undoClearOf); the save of the block says so. True when there was such
    // a clear and its download listed everything the device held: the device then kept a
    // record that clear took.
    bool noteServedAgain(quint16 lastDay);
    // When an append's files are flushed: with the download's saves (flushSaved), or at once,
    // for one after them, so that no journal is left behind the download.
    enum class Flush { WithTheSaves, Now };
    // Appends `lines` to the pending record on the disk; false, with the reason, when they
    // could not be.
    bool appendToRecord(const QByteArray& lines, QString& failure, Flush flush);
    // Takes the records the block met first out of this download's again: their save failed.
    void forget(const std::vector<IdentityKey>& keys, const Sorted& sorted);
    // Saves the new records of `block` as one unit, with their pending lines.
    bool writeUnit(const QList<SinkRecord>& block, const Sorted& sorted, SinkResult& result);
    // Keeps what `unit`'s replay said of an earlier save's journal it set aside.
    void noteSetAside(const platform::journal::AppendTransaction& unit);
    // Adds the records the family kept out of the export to the reject file, within `unit`.
    bool keepOut(platform::journal::AppendTransaction& unit,
                 const exporting::RejectedLines& keptOut, SinkResult& result) const;

    ClockingStore& m_store;
    const command_run::RunSession& m_session;
    PendingRecord m_pending;
    Options m_options;
    // The clock as the reject file names it.
    QString m_rejectDestination;
    // Saved by an earlier download, and maybe still on the device; those this download met are
    // marked.
    PendingIdentities m_earlier;
    // Saved, or met again and left out, in this download, as keys: a download of a million
    // records keeps a slot of sixteen bytes for each.
    IdentityKeySet m_thisDownload;
    qint64 m_taken = 0;
    qsizetype m_saved = 0;
    // The pending record is yet to say that the clock holds what this download serves, and
    // this download saved a record a clear takes.
    bool m_heldDue = false;
    bool m_clearableSaved = false;
    // The lines of the clears the device undid, for the next save.
    QByteArray m_undoneLines;
    QStringList m_setAsideJournals;
};

// " > Archive copy failed" when the block's archive copy failed, else nothing: the export
// holds the clockings either way.
QString archiveNote(const SinkResult& result);

} // namespace kl::device_common
