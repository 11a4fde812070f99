#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "platform/journal/append_journal_reading.h"
#include "platform/journal/append_transaction.h"

// What the replay of an append journal says to the user, and the lines it gives them for the way
// out of a kept or set-aside journal. Only the replay uses it.
namespace kl::platform::journal {

// A file whose committed lines did not go to it, and why: it cannot be written now, or (for a
// set-aside journal) no try can put them in it.
struct UnwrittenFile {
    Noted file;
    QString why;
};
// Adds `file`, not written for `why`, to `files` unless they hold it already.
void addOnce(std::vector<UnwrittenFile>& files, const Noted& file, const QString& why);

// A part of a journal set aside whose lines may be in their files or not: a part committed but
// for its lost commit line (`why` it must have been committed), or the part the damage is in,
// read up to it.
struct PartAside {
    const JournalPart* part = nullptr;
    QString why;
};
// Sets aside the journal whose committed lines for the files `unwritable` did not go to them,
// which may hold damage (read's) and the parts `aside`; what is to be said of it. The lines each
// file lacks or may lack are given once, beside the journal, as for a kept journal.
JournalReplay setAside(const AppendJournal& journal, const ReadJournal& read,
                       const std::vector<UnwrittenFile>& unwritable,
                       const std::vector<PartAside>& aside);
// Removes the files of lines given for a journal that is gone now: they would be taken for
// lines that wait.
void removeLinesFiles(const QString& journalPath);
// What the user must hear of a journal kept for the files `waiting` (at least one), which the
// replay could not write now: what waits for each, and what to do, also when they will not come
// back. The way out is safe to follow word for word, whatever each file is to the site (its
// role, as the journal noted it or the writer knows it, never by its folder): the lines of a
// payroll file, the reject file or another file other programs read are given in a plain text
// file beside the journal, to be compared with the file taken away, which may hold some or all
// of them already, and added to the payroll, or to the file itself for the others; those of an
// archive copy or a pending record go nowhere. Only committed lines wait: a part that did not
// take effect is one the clock still holds.
QString heldText(const AppendJournal& journal, const ReadJournal& read,
                 const std::vector<UnwrittenFile>& waiting);
// The same for a file that holds part of a save that did not take effect, which the replay
// could not cut off now.
QString cutOffLaterText(const QString& journalPath, const QString& failure);

} // namespace kl::platform::journal
