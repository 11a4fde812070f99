#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "external_db/clocking_readers.h"
#include "platform/journal/append_transaction.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

// The work file: the queue file under its hand-over name, in the program folder.
QString workFilePath();
// The PeopleSoft reader's saved rows, in the program folder.
QString savedRowsPath();

// Takes the next queue file over as the work file: DB_Transactions1.txt, 2.txt and on in
// number order, then DB_Transactions.txt. Nothing is renamed while a work file exists or while
// the next file is in use (an export's save is appending to it), and a rename never replaces a
// file. Only the program's own file is taken (platform::claimOwnFile): one that is refused (a
// link, another user's file) stays where it is, its reason added to `refusals` when given, and
// the next is tried. A file `waitedFor` answers true for (a kept save journal names it, and its
// replay completes or cuts it back) stays as well. True when a file was taken over.
bool subRenameTransactionFile(QStringList* refusals = nullptr,
                              const std::function<bool(const QString& file)>& waitedFor = {});

// Replaces the work file with `lines`, ended by CR LF, so that a crash leaves either the old
// file or the new one. False with `failure` when it was not replaced.
bool rewriteWorkFile(const QStringList& lines, QString& failure);

// The journal of the appends to the reject file `fileName` of the data folder. It is kept in
// the program folder, and a replay changes that reject file only.
platform::journal::AppendJournal rejectJournal(state::AppContext& app, const QString& fileName);

// The end of a work file: its refused lines appended to the data folder's reject file, each
// with its reason, durably, and then the work file removed. The removal is the moment both take
// effect: a stop before it leaves the reject file as it was (rolled back at the next start) and
// the work file to be read again, a stop after it leaves the lines kept, so each refused line is
// kept once. A removal the system refuses keeps the unit, with its journal and the reject
// file's lock, until a later try removes the work file; meanwhile the work file is not read
// again, since its lines are kept already. Destroyed while the removal waits, the unit rolls
// back, and the work file is read again at the next start.
class WorkFileEnd {
public:
    explicit WorkFileEnd(state::AppContext& app) : m_app(app) {}
    ~WorkFileEnd();
    WorkFileEnd(const WorkFileEnd&) = delete;
    WorkFileEnd& operator=(const WorkFileEnd&) = delete;

    // Keeps `lines` and removes the work file. False with `failure` set when the lines could
    // not be kept (nothing kept, the work file stays: the cycle comes back to it) or the work
    // file could not be removed (the lines are kept: removalWaits()).
    bool keepRefusedLinesAndRemoveWorkFile(const std::vector<RefusedLine>& lines, QString& failure);
    // The work file's lines are kept and its removal, refused so far, waits.
    bool removalWaits() const { return m_removalWaits; }
    // Tries again the removal that waits; true once the work file is gone and the unit done.
    bool removeWorkFileAgain(QString& failure);
    // What the replay of the reject journal said of an earlier journal it set aside, at the
    // last keep; empty when it set none aside.
    const QString& setAsideNotice() const { return m_setAsideNotice; }

private:
    // The reject file's journal, whose notes of what its replay left alone reach the worker's
    // audit log once for each change: while a journal waits, every tick's unit meets it again.
    platform::journal::AppendJournal journalNotingOncePerChange();

    state::AppContext& m_app;
    std::unique_ptr<platform::journal::AppendTransaction> m_unit;
    bool m_removalWaits = false;
    QString m_setAsideNotice;
    // The notes the last unit's replay made, which the next one's do not repeat.
    QStringList m_notesBefore;
    QStringList m_notesNow;
};

} // namespace kl::external_db
