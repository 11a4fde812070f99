#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <initializer_list>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The journal of AppendTransaction: its records and how it is written. Only the unit and its
// replay use it.
namespace kl::platform {

// What tells a file from one that took its name and number after it: its device and inode, its
// owner, and when it was created, where the file system keeps that (-1 where it does not).
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    qint64 bornNs = -1;
};
// The identity of the open file `fd`; false, with errno set, when the system cannot give it.
bool identityOf(int fd, FileIdentity& identity);

// Every record of the journal carries its own check, so that a damaged one is known as damaged
// rather than read as another record: its line ends in " #" and the check of what is before it
// on the line, an append's line holds the check of its bytes as well. A record cut off at the
// journal's end (a crash while it was written) holds less than its line end and its check.
// Earlier versions wrote their records without a check.

// The check of `bytes`: their CRC-32C, as eight lower-case hexadecimal digits.
QByteArray recordCheck(QByteArrayView bytes);
// The line of a record with the fields `fields`: "<fields> #<check of the fields>" and a line
// end.
QByteArray checkedLine(const QByteArray& fields);
// The mark that begins a line's check; no field of a record holds it.
inline constexpr char CheckMark = '#';

// What a file is to the site, as the writer that appends to it knows it: it decides what a user
// is told to do with the lines a kept journal holds for the file.
enum class FileRole {
    // Not noted, as earlier versions noted no role: the writer's AppendJournal::roleOf tells.
    Unnoted,
    // A file the payroll takes its clockings from: an export file, the database's queue.
    Payroll,
    // Clockings kept out of the payroll, each with its reason: the reject file.
    Reject,
    // An archive copy, or the lines its archive folder refused: the payroll holds them.
    Archive,
    // A clock's record of what its downloads saved: this program's own.
    PendingRecord,
    // Another file that other programs read: the run log, a copy of what a service served.
    Other,
};

// A file's note: "<created 0/1> <size> <device> <inode> <path> <owner> <born> <role>", the path
// percent-encoded so any file name fits on one line, born in nanoseconds since 1970 or "-", the
// role a word ("payroll", "reject", "archive", "pending", "other"). Earlier versions noted files
// without their role, and before that without their owner and birth; a note without a role is
// written so still.
QByteArray journalLine(bool created, off_t size, const FileIdentity& identity, const QString& path,
                       FileRole role = FileRole::Unnoted);
// The role a note's word names; Unnoted for a word that names none.
FileRole roleNamed(QByteArrayView word);
// The note of a file about to be created, before it exists: "1 0 0 0 <path>".
QByteArray creationLine(const QString& path);
// A file that settles the unit: "S <device> <inode> <path>".
QByteArray settleLine(const struct stat& state, const QString& path);
// Bytes appended, as the journal records them: the line "B <offset> <device> <inode> <path>
// <count> <check of the bytes>", then the `count` bytes as they are and a line end. Written
// raw, the bytes cost neither an encoding nor a copy; their check is taken where they wait.
struct AppendRecord {
    AppendRecord(off_t offset, dev_t device, ino_t inode, const QString& path,
                 QByteArrayView appended);

    QByteArray header;
    QByteArrayView bytes;
    static constexpr QByteArrayView End = "\n";

    qsizetype size() const { return header.size() + bytes.size() + End.size(); }
    // The record in one piece.
    QByteArray text() const;
};
// "C": the records before it are committed, their appends the unit's from then on.
extern const QByteArray JournalCommitLine;

// "Cannot <what> <path>: " and the system's reason.
QString systemFailure(const QString& what, const QString& path);

// Removes the file and flushes its folder.
void removeFile(const QString& path);
// Removes the journal, on the disk.
void removeJournal(const QString& journalPath);
// Cuts the journal back to its first `size` bytes, on the disk; with none, removes it.
void cutJournal(const QString& journalPath, qint64 size);
// Moves the journal out of the way, on the disk, under a name that says it was not replayed
// ("<name>-not-replayed-<date>-<time>.journal" beside it), with every line it held; the path
// it now has, or empty (errno set) when it could not be moved.
QString setAsideJournal(const QString& journalPath);
// Adds `pieces`, one after the other, to the journal at `path`, which holds `kept` bytes
// already (none: the journal is created), and with `flush` puts them on the disk. False with
// `failure` set, and nothing added, when it cannot.
bool appendToJournal(const QString& path, qsizetype kept,
                     std::initializer_list<QByteArrayView> pieces, QString& failure,
                     bool flush = true);

} // namespace kl::platform
