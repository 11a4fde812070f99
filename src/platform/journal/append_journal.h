#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The journal of AppendTransaction: its records and how it is written. Only the unit and its
// replay use it.
namespace kl::platform::journal {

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
// The check whose CRC-32C is `crc`, as recordCheck writes it.
QByteArray checkText(quint32 crc);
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
    // A file the payroll takes its clockings from: an export file.
    Payroll,
    // Clockings kept out of the payroll, each with its reason: the reject file.
    Reject,
    // An archive copy, or the lines its archive folder refused: the payroll holds them.
    Archive,
    // A clock's record of what its downloads saved: this program's own.
    PendingRecord,
    // Another file that other programs read: the run log, a copy of what a service served.
    Other,
    // A queue this program loads into a database (or the cloud service), which takes its lines
    // from there: the integration queue file.
    Queue,
};

// A file's note: "<created 0/1> <size> <device> <inode> <path> <owner> <born> <role>", the path
// percent-encoded so any file name fits on one line, born in nanoseconds since 1970 or "-", the
// role a word ("payroll", "reject", "archive", "pending", "other", "queue"). Earlier versions
// noted files without their role, and before that without their owner and birth; a note without
// a role is written so still. An earlier version takes a word it does not know for no role.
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
    // The line of the record of `count` bytes whose CRC-32C is `crc`.
    static QByteArray headerOf(off_t offset, dev_t device, ino_t inode, const QString& path,
                               qint64 count, quint32 crc);

    QByteArray header;
    QByteArrayView bytes;
    // The CRC-32C of the bytes.
    quint32 crc = 0;
    static constexpr QByteArrayView End = "\n";

    qsizetype size() const { return header.size() + bytes.size() + End.size(); }
    // The record in one piece.
    QByteArray text() const;
};
// Bytes appended to a file that the journal holds: `length` of them, whose CRC-32C is `crc`, in
// the record that begins at byte `recordStart` of the journal (-1: none, they are on the disk),
// which go to the file from byte `fileOffset` on.
struct JournalledBytes {
    qint64 recordStart = -1;
    off_t fileOffset = 0;
    qint64 length = 0;
    quint32 crc = 0;
};
// Lines for the file at a path, in the order they were appended.
using LinesFor = std::pair<QString, QByteArray>;
// Lines a file lacks, with the place they were to have in it: the file and its size before them
// (a device and inode of 0 where that is not known).
struct PlacedLines {
    QString path;
    QByteArray bytes;
    FileIdentity identity{};
    off_t offset = 0;
};
// Reads back from the journal at `journalPath`, open at `journalFd`, the bytes `piece` holds for
// the file at `path` (`identity`), and gives them to `take`, a bounded part at a time, only once
// the journal is shown to hold them there: the record's line as it was written for that file and
// that place, and bytes whose check holds. False with `failure` set when it does not (a place
// gone stale, a damaged journal: nothing was given then), when the journal cannot be read, or
// when `take` refuses a part (its own `failure`).
bool readVouched(int journalFd, const QString& journalPath, const QString& path,
                 const FileIdentity& identity, const JournalledBytes& piece,
                 const std::function<bool(QByteArrayView part, QString& failure)>& take,
                 QString& failure);

// "C": the records before it are committed, their appends the unit's from then on.
extern const QByteArray JournalCommitLine;
// "V 2", a journal's first line: its parts are this version's, where an undo is marked, so a part
// without its commit is one the crash or a damage cut off before it.
extern const QByteArray JournalVersionLine;
// "U": the notes of the part it begins are the files an undo cuts back (or removes), not a unit's
// files.
extern const QByteArray JournalUndoLine;

// "Cannot <what> <path>: " and the system's reason.
QString systemFailure(const QString& what, const QString& path);

// Runs `attempt` and, when the system refuses it, once more, so that a disk that comes back at
// once costs nothing: every open, write, flush, replacement and cut of a save is tried so. False
// with `failure` set as the second try left it when that is refused too.
bool triedTwice(const std::function<bool(QString& failure)>& attempt, QString& failure);

// Opens the file at `path`, not through a link, to read it; -1, errno set, when it cannot.
int openToRead(const QString& path);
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

} // namespace kl::platform::journal
