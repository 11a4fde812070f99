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

// Reads the program's own text file at `path` whole: every byte is one Latin-1 character,
// lines end in CR LF, LF or a lone CR, and a last line without a line end counts. An empty
// file has no lines. Other users and programs write in the folders these files lie in, so the
// file is opened as openFileToRead opens the program's own files (FileTrust::OwnFile): never
// through a symbolic link, never waiting on a pipe, and only a plain file of this user's with
// one name; anything else is Unreadable, `failure` naming it and saying why. The file is read
// under a shared lock, so a writer that locks it cannot change it halfway through; while a
// writer holds its lock the status is InUse. On any status other than Read, `lines` is empty
// and `failure` says why.
TextReadStatus readLatin1Lines(const QString& path, QStringList& lines, QString& failure);

// The same for a file that other programs, and other users, put in a folder of ours
// (FileTrust::AnyOwner): a plain file at `path` itself is read whoever owns it, and `owner`
// gets the uid of the file read; a symbolic link (which could lead to any file this user may
// read), a pipe or anything else is refused as Unreadable, `failure` naming it.
TextReadStatus readPlainLatin1Lines(const QString& path, QStringList& lines, QString& failure,
                                    uid_t& owner);

// The lines of `bytes` as readLatin1Lines splits a file's bytes.
QStringList latin1Lines(const QByteArray& bytes);

// The bytes of a text file for other programs: each line in Latin-1 followed by CR LF.
QByteArray latin1CrlfLines(const QStringList& lines);

} // namespace kl::platform
