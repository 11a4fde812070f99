#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kl::platform {

// Where a unit keeps its journal (in the program folder, which no one else writes), which
// files its writer appends to, and who hears of a noted file a replay left alone. A replay
// changes a file only when it is one the writer uses and still the very file the journal
// noted (the same device and inode, not a link): a journal that names anything else, written
// by someone else or left over from another set-up, changes nothing.
struct AppendJournal {
    QString path;
    std::function<bool(const QString& file)> writesTo;
    std::function<void(const QString& note)> leftAlone;
};

// The files directly inside one of `folders`.
std::function<bool(const QString& file)> filesInFolders(const QStringList& folders);
// The files at one of `paths`.
std::function<bool(const QString& file)> filesAt(const QStringList& paths);

// Appends to a set of files as one unit of work, so that a failure or a crash part-way never
// leaves a cut line or half the files written.
//
// Before the first byte goes to a file, its size (or that it did not exist) is noted in
// memory and added to a journal file, on the disk before the file changes. rollBack() cuts
// the files back to those sizes and removes the files the unit created. A unit that a crash
// interrupted is rolled back from its journal at the program's next start, or when the next
// unit with the same journal begins. sync() makes the appended bytes durable; finish() then drops
// the journal, and only after it may what was appended be taken as saved. A unit destroyed
// unfinished rolls back.
//
// One journal serves one unit at a time: a second unit begun on a journal that a unit of this
// program still holds (from an event that ran while the first one waited) would take the
// first one's appends for a crash's and undo them. It leaves the journal and the files alone
// and refuses every append instead.
class AppendTransaction {
public:
    // Rolls back what an interrupted unit with this journal left, first.
    explicit AppendTransaction(AppendJournal journal);
    ~AppendTransaction();
    AppendTransaction(const AppendTransaction&) = delete;
    AppendTransaction& operator=(const AppendTransaction&) = delete;

    // Appends `bytes` to `path`, creating the file when missing. False with `failure` set when
    // the journal cannot be written, the file cannot be opened or not every byte was written
    // (a full disk); the bytes written so far stay until the caller rolls back.
    bool append(const QString& path, QByteArrayView bytes, QString& failure);
    // The unit counts as done, also after a crash, once the file now at `path` has been
    // removed or replaced: a replay then keeps the appends. For a unit whose appends record
    // what a work file held, so that the work file's removal is the one moment the unit takes
    // effect. Called before the first append; false with `failure` set when it cannot be
    // journalled.
    bool settleWith(const QString& path, QString& failure);
    // True while the unit holds the file at `path` open (and locked) for its appends.
    bool holds(const QString& path) const;
    // A point to roll back to: the appends made so far.
    std::size_t mark() const { return m_appends.size(); }
    // Undoes the appends after `mark`, last first, and makes that durable.
    void rollBack(std::size_t mark = 0);
    // Flushes every file appended to (fdatasync) and the folder of every file the unit
    // created (fsync), while pending events keep running. False with `failure` set when one
    // of them fails.
    bool sync(QString& failure);
    // After the last append: a crash from here on keeps what was appended (the journal leaves
    // the disk), while rollBack() can still undo it until finish(). For a save that waits on a
    // peer's confirmation, where a save undone after the peer took it would lose it.
    void keepOnCrash();
    // Ends the unit: the files keep what they hold, the journal is removed from the disk.
    void finish();

private:
    struct File {
        QString path;
        int fd = -1;
        bool created = false;
        bool synced = true;
    };
    struct Append {
        std::size_t file = 0;
        off_t sizeBefore = 0;
    };

    // The file's index, opening it (and journalling its state) when it is new to the unit.
    bool openFile(const QString& path, std::size_t& index, QString& failure);
    // Adds `lines` to the unit's journal and puts them on the disk.
    bool addToJournal(const QByteArray& lines, QString& failure);
    // The flushes of sync(), on whichever thread runs them.
    bool syncFiles(QString& failure);

    AppendJournal m_journalSpec;
    QByteArray m_journal;
    std::vector<File> m_files;
    std::vector<Append> m_appends;
    bool m_finished = false;
    // Another unit of this program holds the journal: this one may change nothing.
    bool m_journalHeldElsewhere = false;
};

// Rolls back, from its journal, a unit that a crash interrupted, and removes the journal. Only
// a journal this program could have written is replayed: a plain file of the effective user
// with mode 0600 and no other name; any other is reported to `leftAlone` and left in place.
// Nothing happens when there is no journal, nor to the files when the unit had settled (see
// settleWith). A file is cut back or removed only while it is one the writer uses and still
// the file the journal noted; a file that was the unit's own and longer than it was is cut
// back, one the unit created is removed.
void rollBackInterruptedAppends(const AppendJournal& journal);

} // namespace kl::platform
