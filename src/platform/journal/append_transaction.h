#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "platform/journal/append_journal.h"
#include "platform/journal/append_journals_held.h"

namespace kl::platform::journal {

// Where a unit keeps its journal (in the program folder, which no one else writes), which
// files its writer appends to, who hears of a noted file a replay left alone, and who hears
// that a replay completed the files of a journal an earlier save left. A replay changes a file
// only when it is one the writer uses and still the very file the journal noted: the same
// device and inode, not a link, of the noted owner and created when the noted file was (a file
// that took the name and number of a removed one differs in one or the other). A journal that
// names anything else, written by someone else or left over from another set-up, changes
// nothing. Who hears that a replay completed the files of a journal an earlier save left hears
// too of an archive folder a save went on without, which lacks its lines for good.
struct AppendJournal {
    QString path;
    std::function<bool(const QString& file)> writesTo;
    std::function<void(const QString& note)> leftAlone;
    std::function<void(const QString& note)> completed = {};
    // The group a file of the writer may be dropped from a save with when the system refuses its
    // write, open or flush on the second try too (the archive folder of an archive copy), so that
    // the rest of the save goes on; empty for a file the save cannot go without.
    std::function<QString(const QString& file)> droppableGroup = {};
    // What a file that an earlier version's journal noted without its role is, from what the
    // writer knows of it; a payroll file where unset.
    std::function<FileRole(const QString& file)> roleOf = {};
};

// The files directly inside one of `folders`.
std::function<bool(const QString& file)> filesInFolders(const QStringList& folders);
// The files at one of `paths`.
std::function<bool(const QString& file)> filesAt(const QStringList& paths);

// Appends to a set of files as one unit of work, so that a failure or a crash part-way never
// leaves a cut line or half the files written.
//
// The unit's appends wait in memory until sync(), which writes them all, with where each one
// goes, to a journal file and flushes that one file: from that moment the appends are the
// unit's, whatever happens next. Only then do the bytes go to their files. A crash after the
// flush leaves the journal, from which the appends a file lacks are completed at the
// program's next start (or when the next unit with the same journal begins); a crash before
// it leaves the files as they were. So one flush makes a unit durable, however many files it
// appends to, whatever its size; the files themselves are flushed when the unit ends (finish()),
// or, with finishLeavingFlush(), later, once for many units. The journal stands until then: it
// is never cut back or written anew while a file may lack its bytes on the disk, only replaced
// whole (see rollBack). Every open, write, flush, replacement and cut the system refuses is tried
// once more (triedTwice), a second write putting every append not known to be on the disk again
// at its noted place; only when that is refused too does the unit fail (at its sync) or the
// journal stay for the next start (at its end). Bytes written again are read back from the
// journal, and only once it vouches for them (readVouched): a unit keeps where the journal holds
// its appends, found anew in the journal that stands whenever an undo replaced it, and the
// record there must be the one written for that file and place, its check holding; else
// nothing is written and the journal stays, which alone holds them whole.
//
// Each file is noted in the journal with its size before the unit (or that it did not exist,
// on the disk before the file is created). rollBack() cuts the files back to those sizes and
// removes the files the unit created; a unit the journal holds unfinished, or one whose
// settling file (see settleWith) still stands, is rolled back the same way on a replay. A unit
// destroyed unfinished rolls back. Every undo changes the journal before any file: the journal
// that replaces it no longer commits the undone appends and ends instead in an uncommitted part,
// marked as an undo's (a journal begins with the version line that says its undos are marked),
// noting each file to cut back or remove, which a replay carries out; only once the files are
// cut on the disk does a commit line close that part. So a crash at any instant leaves either
// the old journal with its files whole, or the new one with the undo to finish, and no start
// ever waits for a file the program removed itself; and a part of a unit's that lacks its commit
// while its files hold what the unit wrote was committed and damaged since: the replay sets it
// aside rather than roll it back.
//
// A file of a droppable group (AppendJournal::droppableGroup) whose open, write or flush the
// system refuses twice is dropped from the unit with every file of its group, in the same order,
// and the rest of the unit goes on (dropped() names them). The lines the group lacks, and those
// appended to it after, wait beside the journal (append_lacking.h) until the first unit of a
// later run adds them to their files; a roll-back of the whole unit takes them back.
//
// One journal serves one unit at a time: a second unit begun on a journal that a unit of this
// program still holds (from an event that ran while the first one waited) would take the
// first one's appends for a crash's and undo them. It leaves the journal and the files alone
// and refuses every append instead.
class AppendTransaction {
public:
    // Completes or rolls back what an interrupted unit with this journal left, first; takes
    // over the files that earlier units left to flush (see finishLeavingFlush).
    explicit AppendTransaction(AppendJournal journal);
    ~AppendTransaction();
    AppendTransaction(const AppendTransaction&) = delete;
    AppendTransaction& operator=(const AppendTransaction&) = delete;

    // Adds `bytes` to the unit's appends to `path`, the file noted in the journal with its
    // `role`, creating the file when missing (with `newFileMode`, as openOwnFileToAppend takes
    // it: PrivateFileMode for a file only the program reads); they reach the file at sync().
    // False with `failure` set when the file cannot be opened or its creation cannot be
    // journalled.
    bool append(const QString& path, QByteArray bytes, QString& failure,
                FileRole role = FileRole::Unnoted, mode_t newFileMode = 0666);
    // The unit counts as done, also after a crash, once the file now at `path` has been
    // removed or replaced: a replay then keeps the appends. For a unit whose appends record
    // what a work file held, so that the work file's removal is the one moment the unit takes
    // effect. Called before the first append; false with `failure` set when it cannot be
    // journalled.
    bool settleWith(const QString& path, QString& failure);
    // True when the unit refuses every append: another unit holds its journal, or an earlier
    // save's journal waits for a file.
    bool changesNothing() const { return m_journalHeldElsewhere || !m_unsettled.isEmpty(); }
    // True while the unit holds the file at `path` open (and locked) for its appends.
    bool holds(const QString& path) const;
    // A point to roll back to: the appends made so far.
    std::size_t mark() const { return m_appends.size(); }
    // Undoes the appends after `mark` and makes that durable. False when the journal could not
    // be replaced first (a full disk): nothing is undone then, the unit stands as it was, with
    // every journalled append still the unit's, and its end completes them or keeps the journal
    // for the next start.
    bool rollBack(std::size_t mark = 0);
    // Puts the appends made since the last sync into the journal with one flush (and flushes
    // the folder of every file the unit created), then writes them to their files, while
    // pending events keep running. From then on a crash keeps them. False with `failure` set
    // when the journal or a file cannot take them; the caller then rolls back.
    bool sync(QString& failure);
    // After the last append and sync: flushes the files and removes the journal, so a crash
    // keeps what was appended with no journal left, while rollBack() can still undo it until
    // finish(). For a save that waits on a peer's confirmation, where a save undone after the
    // peer took it would lose it.
    void keepOnCrash();
    // Ends the unit: the files keep what they hold and are flushed (with those of earlier
    // units left to flush), and the journal is removed from the disk.
    void finish() {
        QString failure;
        finish(failure);
    }
    // The same, false with `failure` set when a file is not known to be on the disk: one that
    // could not be flushed, or an earlier save's that the journal still holds (the unit's
    // replay could not complete it). The journal then stays for the next unit or start.
    bool finish(QString& failure);
    // Ends the unit like finish() but leaves the files' flush, and the journal that stands in
    // for it, to the next unit with the same journal that ends with finish(). The files stay
    // open and locked until then, so no reader takes one away before it is on the disk. For a
    // run of saves of one download, ended by finishing a unit with nothing in it.
    void finishLeavingFlush();
    // What the replay this unit began with said of an earlier save's journal it set aside for
    // the user (the file it is now, and why); empty when it set none aside. The unit goes on, but
    // the lines that journal alone held are in no file of the save.
    const QString& setAsideNotice() const { return m_setAsideNotice; }
    // A group of files dropped from the unit, the refusal that dropped it, and how many lines of
    // the unit and of the earlier units it flushed the group's files lack for it.
    struct DroppedGroup {
        QString group;
        QString failure;
        qsizetype lines = 0;
        // Where the lines wait for a later save to add them (see append_lacking.h), and the size
        // that had before them; empty when they could not be kept.
        QString keptIn;
        qint64 keptFrom = -1;
        // "<failure>: <group> lacks the <lines> lines ...", and where they wait.
        QString text() const;
    };
    // The groups dropped so far, in the order they were.
    const std::vector<DroppedGroup>& dropped() const { return m_dropped; }

private:
    enum class Stage { Buffered, Journalled, Written };
    struct File {
        QString path;
        int fd = -1;
        bool created = false;
        FileIdentity identity;
        FileRole role = FileRole::Unnoted;
        // Noted in the journal for this unit.
        bool noted = false;
        // The folder holds the created file's name on the disk.
        bool folderFlushed = true;
        // Everything written to the file is on the disk.
        bool flushed = true;
        // Where the journal holds what earlier units left to flush appended to it.
        std::vector<JournalledBytes> carried;
        // Why a flush of it was refused, when one was: what was written to it may never reach
        // the disk then, so it is written again before the next flush.
        QString flushRefusal;
    };
    struct Append {
        std::size_t file = 0;
        // Where they go in the file (its size before them), and, once journalled, where the
        // journal holds them.
        JournalledBytes place;
        // Held until written to the file; from then on only the journal holds them, and they are
        // read back from there, vouched for, when written again.
        QByteArray bytes;
        Stage stage = Stage::Buffered;
    };
    // A file an undo cuts back to `size`, or removes.
    struct Cut {
        std::size_t file = 0;
        off_t size = 0;
        bool remove = false;
    };

    // The file's index, opening it (and journalling its state) when it is new to the unit.
    bool openFile(const QString& path, mode_t newFileMode, FileRole role, std::size_t& index,
                  QString& failure);
    // What a journal begins with, when the unit's next write creates it; else nothing.
    QByteArray newJournalStart() const;
    // Adds the waiting notes and `lines` to the unit's journal and puts them on the disk.
    bool addToJournal(const QByteArray& lines, QString& failure);
    // The journal lines of `appends` journalled already, with their files' notes, and the line
    // that commits them, read back from the journal where the unit holds their bytes no more.
    // False when the journal cannot give them back.
    bool journalledLines(const std::vector<Append>& appends, QByteArray& lines) const;
    // After the journal was replaced whole by `journal`: where it now holds the bytes of each
    // append journalled and of each piece earlier units left to flush, read from it.
    void relocateJournalled(const QByteArray& journal);
    // Puts the appends not yet journalled into the journal and commits them with one flush.
    bool journalBuffered(QString& failure);
    // Writes the appends journalled and not yet written to their files; they are written then.
    bool writeJournalled(QString& failure);
    // The same for the appends to the file at `fileIndex` alone.
    bool writeJournalledTo(std::size_t fileIndex, QString& failure);
    // The work of sync(), on whichever thread runs it.
    bool commitAndWrite(QString& failure);
    // Undoes the appends `undone` picks (by index), journal first (see the class).
    bool undo(const std::function<bool(std::size_t index)>& undone, QString& failure);
    // Puts in place of the journal, on the disk, the earlier units' part and `unitPart`, which
    // `journal` then holds: with none of either, removes it.
    bool replaceJournal(const QByteArray& unitPart, QByteArray& journal, QString& failure);
    // Puts `journal` in place of the journal on the disk, whole.
    bool putJournal(const QByteArray& journal, QString& failure);
    // Cuts the files of the undo the journal ends in and then closes it there; false while the
    // system refuses (the journal then keeps the undo for the next start).
    bool finishUndo(QString& failure);
    bool makeCuts(QString& failure);
    // Drops the group of the file that failed last from the unit; false when it is in none, or
    // the journal could not be replaced.
    bool dropFailedGroup(const QString& failure);
    // The same at the unit's end, for the group of the file at `index` whose flush the system
    // refused twice: its appends, those of earlier units left to flush included, go from the
    // journal on the disk and then from the files.
    bool dropGroupAtEnd(std::size_t index, const QString& failure);
    QString groupOf(const QString& path) const;
    // The bytes the appends `counted` picks (by index) hold, by file, read back from the journal
    // where the unit holds them no more.
    std::vector<LinesFor> bytesOf(const std::function<bool(std::size_t index)>& counted) const;
    // Notes the group dropped from the unit for `failure`, keeping `lines` (by file) for a later
    // save to add to its files.
    void noteDropped(const QString& group, const QString& failure,
                     const std::vector<LinesFor>& lines);
    // Keeps `bytes`, appended to `path` of the dropped group, with what the group lacks.
    void keepForDropped(const QString& path, const QByteArray& bytes);
    // True when `group` was dropped from the unit.
    bool wasDropped(const QString& group) const;
    // Flushes every file written to; false, with the first failure, when one of them fails.
    bool flushWrittenFiles(QString& failure);
    // Flushes every file written to; when the system refuses, tries once more, writing again
    // what the unit and earlier units left to flush appended. False with `failure` set when the
    // system refuses again; the journal then stays.
    bool putFilesOnDisk(QString& failure);
    // Writes again what the unit and earlier units left to flush appended to the file at
    // `index`, from where it begins, reading it back from the journal.
    bool writeFileAgain(std::size_t index, QString& failure);
    // Writes the bytes the journal holds at `piece` to the file at `index` again, at their place,
    // once the journal vouches for them.
    bool writeAgainFromJournal(std::size_t index, const JournalledBytes& piece, int journalFd,
                               QString& failure);
    // The file at `index` as it is left to flush to a later unit, with where the journal holds
    // what was appended to it since its last flush.
    HeldFile leftToFlush(std::size_t index);
    // True, with `failure` saying why this unit cannot `what`, while it may change nothing.
    bool refuses(const QString& what, QString& failure) const;
    // Flushes the file at `index` when it was written to since its last flush.
    bool flushFile(std::size_t index, QString& failure);
    // Journals and writes what was appended without a sync, or rolls it back when it cannot.
    void settleBuffered();

    AppendJournal m_journalSpec;
    // Bytes of the journal on the disk, and where this unit's part of it begins.
    qint64 m_journalSize = 0;
    qint64 m_unitStart = 0;
    // Notes of files not yet in the journal, and the unit's settling lines.
    QByteArray m_notes;
    QByteArray m_settlers;
    std::vector<File> m_files;
    std::vector<Append> m_appends;
    bool m_finished = false;
    // The file (or journal) whose write or flush the system refused last.
    QString m_failedFile;
    // Another unit of this program holds the journal: this one may change nothing.
    bool m_journalHeldElsewhere = false;
    // Why the journal of an earlier save could not be completed on the disk, which keeps it:
    // this unit may change nothing either.
    QString m_unsettled;
    QString m_setAsideNotice;
    // The undo the journal ends in, whose cuts are not known on the disk yet.
    std::vector<Cut> m_undoLeft;
    std::vector<DroppedGroup> m_dropped;
};

// What a replay came to.
struct JournalReplay {
    // Why a file still lacks journalled bytes on the disk (a write or flush the system
    // refused): the journal stays, as it alone holds them, and a unit on it changes nothing.
    QString unsettled;
    // What the user must hear of a journal that could not be replayed whole: where it was set
    // aside and what to do. Empty when it was replayed.
    QString notice;
};

// Replays the journal of units a crash interrupted, and removes it: the appends of a
// journalled (committed) unit are completed where a file lacks them, a unit not journalled
// whole, or one whose settling file still stands, is rolled back. Only a journal this program
// could have written is replayed: a plain file of the effective user with mode 0600 and no
// other name; any other is reported to `leftAlone` and left in place, and keeps the journal
// (`unsettled`) until the user has dealt with it. A file is changed only
// while it is one the writer uses and still the file the journal noted: it is completed from
// its noted size, and put on the disk, or cut back to it (removed when the unit created it).
// A completed file that cannot be written or flushed keeps the journal, which alone holds its
// appends durably (`unsettled`). Committed appends that no try can put in their file (it is
// another file now, or the journal is damaged and names a place no file has) do not hold up
// the saves after it: once the rest is on the disk, the journal is renamed
// "<name>-not-replayed-<date>-<time>.journal", keeping their lines for the user, and the
// `notice` saying so goes to `leftAlone` too. The files the journal's committed appends were
// completed in are said to `completed`.
JournalReplay rollBackInterruptedAppends(const AppendJournal& journal);

// "<failure>: the save journal <path> keeps what the file lacks on the disk ...".
QString keptJournalText(const QString& journalPath, const QString& unsettled);
// Whether `text` ends as keptJournalText's words do: it says, or quotes, a kept journal.
bool isKeptJournalText(const QString& text);

} // namespace kl::platform::journal
