#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "device_common/clocking_sink.h"

namespace kl::device_common {

// Why a device is not cleared when it serves again what it acknowledged as cleared: it keeps what
// it was told it may remove.
inline const QString KeptWhatItCleared =
    QStringLiteral("Clockings saved, but the device was not cleared: it still serves clockings "
                   "whose clear it acknowledged; the payroll files hold them, and each download "
                   "leaves them out as saved before");

// What a device's side of a download had when asked for its next block.
enum class Fetched {
    // Records to save.
    Block,
    // The device answered with no record, and its list goes on: the driver asks again, within
    // its ceilings of blocks that bring nothing new.
    Nothing,
    // The device holds nothing more (or nothing more this download may take).
    EndOfList,
    // The device's answer tells nothing; the reason is given.
    Failed,
    // The device kept serving past the download's deadline or past the records its transfer
    // takes, without ending its list; the reason is given. The download ends as the end rule
    // ends it. The block counts, as held back, the lines the transfer read that no block carried.
    KeptServing,
};

// What the copies among the lines a download read tell of the device: lines come more often
// than a clock records one (past a clock's own equal lines) either close behind the previous of
// their equals (a row of one line: a card left on a reader; a few lines alternating: readers
// interleaving), which a clock's own list holds, or with many other lines between, which is the
// device going round what it served.
enum class CopiesSeen { None, Close, GoingRound };

// One block as a device handed it over.
struct FetchedBlock {
    QList<SinkRecord> records;
    // The device holds nothing after this block: the download is complete once it is saved and
    // cleared.
    bool last = false;
    // The device's answers the block took, each a block of the download's ceilings: a source
    // that gathers several answers into one block counts them all.
    qint32 answers = 1;
    // Records those answers served that repeat one the download met before, which the source
    // held back from `records` to save only at its end of list: those of them the device may
    // well hold as records of their own (`heldEqual`: a legacy clock's equal lines, as many of
    // one line as a clock records, or copies that came one after another behind their first
    // before the device went on to another record, or fewer of them than the device's own
    // records before them), those that still repeat in a row the
    // record first served right before them as the block ends (`heldGoingOn`: a reader's
    // copies if the device goes on to another record, a device stuck on one if it never does),
    // and the rest (`heldBack`: more of one record than a device holds, a device going round
    // what it served).
    qsizetype heldEqual = 0;
    qsizetype heldGoingOn = 0;
    qsizetype heldBack = 0;
    // Of `answers`, those at the block's end that brought no record new to the download, and
    // those that brought fewer than they served copies of one met before, for the end rule's
    // words: a source that gathers several answers into a block, the first of which bring new
    // records, tells them (a block of one answer tells itself).
    qint32 answersWithoutNewAtEnd = 0;
    qint32 answersBringingLittleAtEnd = 0;
};

// A download ends by what its blocks bring: a block that brings no record the download had not
// met, or fewer of them than it serves again records the download met before (an answer of
// nothing, the same records served round and round with one new among them), is fruitless
// whatever else it holds (records a source holds back as the device's own, heldEqual, are
// brought, as they are saved at its end of list; copies of one record still going on in a row,
// heldGoingOn, are not, so a device serving one record for ever ends here), and a download
// takes at most MaxFruitlessBlocksInARow of them in a row, and at most FreeBlocksPerDownload
// blocks plus BlocksPerNewRecord for each record it met. A record an earlier download saved counts
// the first time this one meets it: a device holds only so many of them. A record no clear can take
// (one the device keeps, SinkRecord::leftOnDevice, or one without the name a named download
// clears by) is no repeat when served again.
//
// Over the whole download, what it cannot use may come to FreeUnusablePerDownload and one more
// for every UsablePerUnusable records it can use, no further. It cannot use each record it met
// before served again, each record new to it that goes to the reject file, and each answer
// that brought nothing new or held back what it served before; it can use each new record that
// reached the payroll files. Records an earlier download saved count neither way: a backlog
// left uncleared is read whole however large, and a device that serves it again ahead of an
// endless trickle gains no longer download for it. Nor do the records a source holds back as
// ones the device holds (heldEqual) until they are saved at its end of list: a clock that
// records each clocking twice, or five times in a row, is read whole, whatever an earlier
// download saved of it, while one that sends a line more often than a clock records it is
// charged for each answer that does; an answer of nothing but copies going on in a row costs
// nothing, as the device may yet go on to another record. As the allowance grows slower than
// what the download can use, a device that mixes in as much it cannot use as it can (one new
// record in two answers, one new beside one odd, for ever) runs out of it too, within twice
// FreeUnusablePerDownload new records; one that mixes in more, sooner, while an honest list may
// still hold a third that cannot be used. The rule asks the device for no count, which not
// every device gives, nor gives truly, so it holds whatever the device says. A device that goes
// through its list never reaches these; one that keeps answering without ending it, with
// nothing, little new or what cannot be saved, does within minutes, and the download then ends
// as failed, with no clear after its last block (a device that clears block by block let go of
// the blocks saved before it).
//
// A device that lets go of nothing before its end of list (BlockSource::clearsAfterLastBlock)
// serves its whole list again in every download, and no count within one download tells a list
// that ends far on (a reader that fired twenty times for each badge, a card left on a reader for
// an hour) from one that never ends. So the rule that ends a clearing download of such a device
// is noted in its pending record with the lines the download read (records served and those
// the source held back), and the device's next download reads FurtherEachDownload times as far,
// up to the records one download takes (ClockingSink::MaxRecords), before the rule may end it:
// a list that ends is read whole in time, whatever its copies. It reads further
// only where the download met copies close behind their equals (CopiesSeen::Close); a device
// going round what it served, or serving no copies at all, gives no cause, and its next download
// reads as far as the first. Nor does reading further outrun the readers that could have made
// such copies: past twice what the first of the downloads so ended read, a download reads on by
// ReaderLinesASecond for each second since the device was last emptied, as far as its pending
// record knows (ClearHistory::readersPaceFrom; never from a time ahead of this computer's clock;
// readsBeforeTheRule), so a row readers made since is read within a few downloads however far
// apart they come, and a device that never ends costs each run no more than readers could have
// added to a list meanwhile.
constexpr qint32 MaxFruitlessBlocksInARow = 1'000;
constexpr qint64 FreeBlocksPerDownload = 1'000;
constexpr qint64 BlocksPerNewRecord = 10;
constexpr qint64 FreeUnusablePerDownload = 1'000;
constexpr qint64 UsablePerUnusable = 2;
constexpr qint64 FurtherEachDownload = 2;
constexpr qint64 ReaderLinesASecond = 2;

// The lines a download reads before the end rule may end it, after the downloads the rule ended
// read `reads` (readers' pace counting from its firstAt), at `now` (seconds since 1970).
qint64 readsBeforeTheRule(const ClearHistory::RuleEndedReads& reads, qint64 now);

// Whether answers that brought `met` records new to the download and served `repeated` again
// are fruitless.
constexpr bool bringsLittle(qsizetype met, qsizetype repeated) {
    return met == 0 || met < repeated;
}

// A device family's side of one clocking download: the driver asks it for blocks and for
// their clears, and leaves the device's words and requests to it.
class BlockSource {
public:
    virtual ~BlockSource() = default;

    // Ready for the first block once the pending record is read (a count the device gives, a
    // connection); false with the reason when the download cannot go on.
    virtual bool prepare(QString& failure) {
        Q_UNUSED(failure);
        return true;
    }
    // The device's next block in `block`, each record with its identity and export line; a
    // family that finds more records during the check its clear needs (in the range the clear
    // takes) puts them in the same block, so that they are saved before the clear. `saved` is
    // the download's count of new records saved so far; Nothing when the device answered with
    // no record and its list goes on.
    virtual Fetched fetch(FetchedBlock& block, qsizetype saved, QString& failure) = 0;
    // Lets the device forget the block just saved: every record the fetch handed over, those
    // saved before too (they are still on the device). A source that clears once after its
    // last block (clearsAfterLastBlock) gets an empty block here, once, after every block
    // saved.
    virtual ClearAnswer clear(const QList<SinkRecord>& block) = 0;
    // The device clears everything saved in one request after the last block, rather than each
    // block after its save. That request goes once anything is saved (the empty list of a
    // download that saves one too), at the device's end of list and after a block whose save
    // failed (the source may refuse it then), also from a download that does not clear: it
    // then only ends the device's transfer. A download that STOP, a failed fetch or a ceiling
    // ends before its last block makes no such request, whether it clears or not. A request
    // STOP kept from going or broke off ends the download as stopped, not failed.
    virtual bool clearsAfterLastBlock() const { return false; }
    // How many records the device said it holds; 0 when it does not say.
    virtual qint64 claimedCount() const { return 0; }
    // Once the download reached the end of the device's list: the list held every record the
    // device holds (whatever this download cleared of them). The clock's pending record then
    // forgets what it did not show and no download met for its retention days, when the
    // download was not stopped and served the count the device gave. False unless the
    // device's end of list says so.
    virtual bool listingComplete() const { return false; }
    // The device listed again, in this download, records whose clear it acknowledged and that
    // the source read past: it keeps what it was told it may remove (KeptWhatItCleared).
    virtual bool keptWhatItCleared() const { return false; }
    // Asked once, after a clearing download that reached the device's end of list having served
    // records, while the device served fewer than it said it holds, or listed again records whose
    // clear it acknowledged: how many records the device says it holds now, by one more request
    // for its count. None is a device its clears emptied (a record counted twice under one name,
    // which the clear of that name took with it; a listing that lagged behind the clear); its
    // count, not a listing, says so, as a listing may leave out what the device holds. Nothing
    // where the family cannot ask, or the device did not answer.
    virtual std::optional<qint64> heldAfterClear() { return std::nullopt; }
    // What the source tells, beside the lines read, of what it read where the end rule ended
    // the download (a row of one line that waits before the rest, say); empty for nothing.
    virtual QString endNote() const { return {}; }
    // What the copies among the lines read so far tell (CopiesSeen), for how far the next
    // download reads where the end rule ended this one.
    virtual CopiesSeen copiesSeen() const { return CopiesSeen::None; }
    // Told what became of each block (saved, cleared, refused), for its progress line.
    virtual void blockDone(qint32 number, const FetchedBlock& block, const SinkResult& result) {
        Q_UNUSED(number);
        Q_UNUSED(block);
        Q_UNUSED(result);
    }
};

struct DownloadOptions {
    // The download clears what it saves.
    bool clears = true;
    // The records carry the names the device acknowledges them by (SinkRecord::name).
    bool named = false;
    // The archive copies are written after the export.
    bool archive = true;
    SinkExtraWrite extraWrite;
    // A download told at once that the list is empty still saves its empty block, which makes
    // the export's empty file where the settings ask for one.
    bool savesEmptyList = false;
    // The source's clear, refused or unanswered, says in its own words where the saved records
    // are (the cloud service's acknowledgement): the verdict adds none of its own for them.
    bool clearSaysWhereSavedAre = false;
};

// How one download ended; downloadVerdict (download_verdict.h) gives the command's outcome.
struct DownloadReport {
    enum class Ending { Complete, Stopped, Failed };
    // Where a failed download failed: reading the pending record, readying the device (the
    // source's prepare), fetching a block (the source's fetch), at one of the download's own
    // ceilings (its deadline, the records and blocks one download takes, the blocks in a row
    // that brought nothing new), saving a block (the files failed, or the sink refused it),
    // clearing a saved block.
    enum class Stage { Opening, Preparing, Fetching, Ceiling, Saving, Clearing };
    Ending ending = Ending::Failed;
    Stage failedAt = Stage::Opening;
    // Why it did not complete (the sink's, the device's or the ceiling's words).
    QString failure;
    // New records whose lines reached at least one payroll file, and new records kept in the
    // reject file instead of every one.
    qsizetype saved = 0;
    qsizetype rejected = 0;
    // Of the saved, those a payroll file refused while another took them, by file.
    QList<model::DestinationRefusal> refusedBy;
    // Payroll files the system refused to open, whose lines went to a numbered alternate.
    QList<model::AlternateDestination> inAlternates;
    // Records left out as an earlier download saved them to the payroll files, and as it kept
    // them in the reject file: each once, however often the device served it.
    qsizetype repeated = 0;
    qsizetype repeatedAside = 0;
    // Of the rejected: named records saved before with other content.
    qsizetype changed = 0;
    // Records the device served (every block's, saved before or not), and how many it said
    // it holds (0 when it does not say).
    qint64 served = 0;
    qint64 claimed = 0;
    qint32 blocks = 0;
    // Every archive copy was written, and why the first that was not failed (the file and the
    // system's reason; empty when not known).
    bool archived = true;
    QString archiveFailure;
    // The download clears what it saves (DownloadOptions::clears).
    bool clears = false;
    // STOP kept the clear of saved records from going out or broke it off before the device
    // confirmed it: the download is stopped and uncleared, whatever the device did.
    bool clearUnconfirmed = false;
    // The pending record was read and the device readied: the download reached the device's
    // list, and has counts to say.
    bool listReached = false;
    // Why what the download saved is not whole on the disk, whatever its ending: a file the
    // system could not flush (the save journal keeps its lines for the next save or start to
    // complete), the pending record's note of the clear not written. Empty when it is.
    QString notOnDisk;
    // Of that, a file not flushed: the save journal keeps what it lacks for the next save or
    // start to complete.
    bool journalKeepsSaved = false;
    // What this download's saves found of an earlier save's journal and set aside, each in the
    // replay's words (ClockingSink::setAsideJournals): lines no payroll file holds.
    QStringList setAsideJournals;
    // The device served records whose clear it acknowledged, in this download or an earlier
    // one: it keeps what it was told it may remove, and is not cleared however this download's
    // clears were answered (KeptWhatItCleared).
    bool clearKept = false;
    // What the device said it holds when asked once more after such a download
    // (BlockSource::heldAfterClear); nothing where it was not asked or did not answer. None
    // answers both the count the device gave and what it listed again after its clear.
    std::optional<qint64> heldAfterClear;
    // The download clears, and records it saved were still on the device when it ended: a clear
    // refused or failed, or a download cleared once after its last block that ended before that
    // clear went. The next download leaves them out as saved before (SavedStayOnClock). Not set
    // where STOP broke off the clear (clearUnconfirmed says it) nor where the source's clear
    // says it (DownloadOptions::clearSaysWhereSavedAre).
    bool savedLeftOnDevice = false;
    // The end rule ended the download of a device that lets go of nothing before its end of
    // list (BlockSource::clearsAfterLastBlock), or the device kept serving past the download's
    // deadline or the records one download takes, which end it so: the next download meets what
    // this one saved as saved before, which widens no allowance, and so gets no further by itself;
    // only the further reading noted for it (nextDownloadReads) takes it past here. Not set where
    // what this one kept aside, which counts neither way in the next either, is enough for the next
    // to pass here.
    bool ruleEndsEveryDownload = false;
    // The lines the download read, as the end rule counts them: the records the device served
    // and those the source held back.
    qint64 linesRead = 0;
    // Where the end rule ended a clearing download of such a device: the lines its next
    // download reads before the rule may end it (FurtherEachDownload), as noted in the pending
    // record; 0 where nothing was noted.
    qint64 nextDownloadReads = 0;
    // Where readers' pace holds that (ReaderLinesASecond): the time from which it counts (the
    // device last emptied, or first met), the next download reading that many more lines for each
    // second from now; invalid otherwise.
    QDateTime readerPaceSince;

    bool complete() const { return ending == Ending::Complete; }
    // The download failed, at `stage`.
    bool failed(Stage stage) const { return ending == Ending::Failed && failedAt == stage; }
    // The download failed in the source's own words: its prepare or a fetch said why, and the
    // source may have told it already.
    bool failedAtSource() const { return failed(Stage::Preparing) || failed(Stage::Fetching); }
};

// Drives one clocking download of the session's clock from `source` into the export files:
// reads the clock's pending record, then for every block checks the session's STOP and the
// download's ceilings (its deadline among them), saves the block and has it cleared, and tells
// the source; ends at the device's end of list or at the first block that was not saved or not
// cleared. A download that listed what the device holds whole has the pending record forget
// what the listing did not show and no download met for its retention days. The audit log counts
// the records left out as saved before; the report carries every count, for the command's verdict.
DownloadReport runClockingDownload(ClockingStore& store, const command_run::RunSession& session,
                                   BlockSource& source, const DownloadOptions& options);

// " > Received Block <n> (<new> transaction(s)) > Saved ..." for a block's progress line.
QString receivedBlockLine(qint32 number, const FetchedBlock& block, const SinkResult& result);

} // namespace kl::device_common
