#pragma once

#include <unistd.h>

#include <vector>

#include <QByteArray>
#include <QString>

#include "platform/journal/append_journal.h"

// The reading of an append journal back into its units, for its replay, and of the file that
// holds it when it is this program's own.
namespace kl::platform::journal {

// A file as a journal noted it.
struct Noted {
    QString path;
    bool created = false;
    off_t size = 0;
    // Without a note of its owner and birth (an earlier version's journal), the file is its
    // writer's, whose journal this is: the owner is the journal's and the birth unknown.
    FileIdentity identity{0, 0, ::geteuid(), -1};
    // What the file is to the site, as its note says; an earlier version noted none.
    FileRole role = FileRole::Unnoted;
    // Why the record cannot say what it seems to, which only a damaged journal holds: a
    // position or number that is none. Empty when it can.
    QString impossible;
};

// Bytes a journalled unit appended to a file.
struct Appended {
    Noted file;
    QByteArray bytes;
    // Where its record (the line and the bytes) begins in the journal, and where it ends.
    qsizetype recordStart = 0;
    qsizetype recordEnd = 0;
};

// The lines between two commits: a committed part is kept (completed) unless a settling file
// of its still stands; the part after the last commit is rolled back.
struct JournalPart {
    std::vector<Noted> files;
    std::vector<Noted> settlers;
    std::vector<Appended> appends;
    bool committed = false;
    // The part notes the files an undo cuts back ("U").
    bool undo = false;
    // The part holds the line of an append, whole or cut off: the part of a unit, not an undo.
    bool appending = false;
};

// A journal as far as it could be read.
struct ReadJournal {
    // The journal begins with its version line: every undo in it is marked.
    bool marksUndos = false;
    // Its records carry their checks: it was written by a version that writes a unit's files only
    // once its part is committed.
    bool checksRecords = false;
    // Every part read whole. A part the reading could not finish is not among them.
    std::vector<JournalPart> parts;
    // The records read before the damage of the part it is in, when the journal is damaged.
    // Whether that part was committed cannot be told; a settling file of it that still stands
    // tells that it did not take effect either way.
    JournalPart damagedPart;
    // Why the journal holds more than its parts say, when it does: a record that is none of
    // the journal's, one whose check does not hold, or one cut short where more of the journal
    // follows. Only damage leaves one, and whether the records from there on were committed cannot
    // be told. Empty when the journal was read whole, or ends in a record cut off at its end, as a
    // crash leaves the record it was writing, which nothing the record names had changed for yet.
    QString damage;
    // The appends found after the damage, each a whole record whose checks hold, when the records
    // carry checks: what they were a part of cannot be told.
    std::vector<Appended> afterDamage;
};

ReadJournal readJournal(const QByteArray& journal);

// The journal at a path, read to be replayed.
struct OwnJournal {
    // False when there is none, or it is someone else's, or it cannot be read.
    bool read = false;
    QByteArray bytes;
    // Why it is not taken as this program's journal, which it left alone.
    QString untrusted;
    // Why it could not be read (the system refused it): it stays, unread, for a later try.
    QString unreadable;
};

// Reads the journal at `path` when it is one to replay: only a journal this program wrote can
// say what to cut back, and it writes them as plain files of its user with mode 0600.
OwnJournal readOwnJournal(const QString& path);

} // namespace kl::platform::journal
