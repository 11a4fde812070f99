#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kl::platform {

// How a text file read ended.
enum class TextReadStatus {
    Read,       // every line is in the list
    Missing,    // no file at the path
    InUse,      // another program holds a lock on it (it is being written)
    Unreadable, // a folder, no permission, an I/O error
};

// Reads the text file at `path` whole, as the lines other programs write for us: every byte
// is one Latin-1 character, lines end in CR LF, LF or a lone CR, and a last line without a
// line end counts. An empty file has no
// lines. The file is read under a shared lock, so a writer that locks it cannot change it
// halfway through; while a writer holds its lock the status is InUse. On any status other
// than Read, `lines` is empty and `failure` says why.
TextReadStatus readLatin1Lines(const QString& path, QStringList& lines, QString& failure);

// The same for a file that other programs, and other users, put in a folder of ours: it is
// read only when it is a plain file at `path` itself; a symbolic link (which could lead to any
// file this user may read) or anything else is refused as Unreadable, `failure` naming it.
// `owner` gets the uid of the file read.
TextReadStatus readPlainLatin1Lines(const QString& path, QStringList& lines, QString& failure,
                                    uid_t& owner);

// The lines of `bytes` as readLatin1Lines splits a file's bytes.
QStringList latin1Lines(const QByteArray& bytes);

// The bytes of a text file for other programs: each line in Latin-1 followed by CR LF.
QByteArray latin1CrlfLines(const QStringList& lines);

} // namespace kl::platform
