#pragma once

#include <QString>
#include <QStringList>

#include "platform/append_journal_reading.h"
#include "platform/append_transaction.h"

// What the replay of an append journal says to the user, and the lines it gives them for the way
// out of a kept journal. Only the replay uses it.
namespace kl::platform {

// Sets aside the journal whose committed lines `unwritten` ("lines for <file>, which <why>")
// names did not go to their files; what is to be said of it.
JournalReplay setAside(const QString& journalPath, const QStringList& unwritten);
// The lines the journal's committed appends hold for `path`.
qsizetype committedLines(const ReadJournal& read, const QString& path);
// Removes the files of lines given for a journal that is gone now: they would be taken for
// lines that wait.
void removeLinesFiles(const QString& journalPath);
// What the user must hear of a journal kept for the file at `path`, which the replay could not
// write now: what waits for it, and what to do, also when the file will not come back. The way
// out is safe to follow word for word: the lines of a payroll file are given in a plain text
// file beside the journal, to be compared with the file taken away, which may hold some or all
// of them already; those of the program's own files (an archive copy, its records of what was
// saved) go to no payroll file. Only committed lines wait: a part that did not take effect is
// one the clock still holds.
QString heldText(const AppendJournal& journal, const ReadJournal& read, const QString& path,
                 const QString& failure);
// The same for a file that holds part of a save that did not take effect, which the replay
// could not cut off now.
QString cutOffLaterText(const QString& journalPath, const QString& failure);

} // namespace kl::platform
