#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QString>

// The journal of AppendTransaction: its lines and how it is written. Only the unit and its
// replay use it.
namespace kl::platform {

// A file's note: "<created 0/1> <size> <device> <inode> <path>", the path percent-encoded so
// any file name fits on one line; a file about to be created is noted with device and inode
// 0 until it exists.
QByteArray journalLine(bool created, off_t size, dev_t device, ino_t inode, const QString& path);
// A file that settles the unit: "S <device> <inode> <path>".
QByteArray settleLine(const struct stat& state, const QString& path);
// Bytes appended: "A <offset> <device> <inode> <path> <bytes in base64>".
QByteArray appendLine(off_t offset, dev_t device, ino_t inode, const QString& path,
                      const QByteArray& bytes);
// "C": the lines before it are committed, their appends the unit's from then on.
extern const QByteArray JournalCommitLine;

// "Cannot <what> <path>: " and the system's reason.
QString systemFailure(const QString& what, const QString& path);

// Removes the file and flushes its folder.
void removeFile(const QString& path);
// Removes the journal, on the disk.
void removeJournal(const QString& journalPath);
// Cuts the journal back to its first `size` bytes, on the disk; with none, removes it.
void cutJournal(const QString& journalPath, qint64 size);
// Adds `lines` to the journal at `path`, which holds `kept` bytes already (none: the journal
// is created), and with `flush` puts them on the disk. False with `failure` set, and nothing
// added, when it cannot.
bool appendToJournal(const QString& path, qsizetype kept, const QByteArray& lines, QString& failure,
                     bool flush = true);

} // namespace kl::platform
