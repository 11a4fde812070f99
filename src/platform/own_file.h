#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

class QFile;

namespace kl::platform {

// Opens the program's own file at `path` for appending, creating it with `newFileMode` (0600 in
// the program folder, see modeOfNewFile) when it is missing (`created` then says so). Other users
// and programs write in the data and export folders, so a symbolic link there is never followed and
// a file that is not a plain file of this program's user, or that has a second name (a hard link),
// is refused. A file it finds keeps its mode, but for a private one (`newFileMode` 0600) in the
// program folder, which is made 0600. -1 with `failure` naming the file when it was refused or
// could not be opened.
int openOwnFileToAppend(const QString& path, mode_t newFileMode, bool& created, QString& failure);

// The same, opening `file` on the file at `path`; false with `failure` set.
bool openOwnFileToAppend(QFile& file, const QString& path, mode_t newFileMode, QString& failure);

// Why the file whose state is `state` cannot be taken as the program's own file at `path`;
// empty when it can.
QString notOwnFileReason(const QString& path, const struct stat& state);

// Why the file whose state is `state` cannot be read as a file at `path`: a symbolic link
// (which may lead to any file of this user's) or something other than a plain file; empty
// when it can.
QString notPlainFileReason(const QString& path, const struct stat& state);

// Whose files a reader takes.
enum class FileTrust {
    // Plain files of any user: the ones other programs write for us.
    AnyOwner,
    // Only what notOwnFileReason lets through: the program's own files.
    OwnFile,
};

// A file opened to read: `fd` -1 when it is missing (`missing` then set) or was refused or
// could not be opened, with `failure` naming the file and saying why.
struct FileToRead {
    int fd = -1;
    bool missing = false;
    struct stat state {};
    QString failure;
};

// Opens the file at `path` to read, never through a symbolic link and never waiting on a pipe
// put in its place; `trust` says whose files are taken. The caller closes `fd`.
FileToRead openFileToRead(const QString& path, FileTrust trust);

// Reads the whole of the file at `path` as openFileToRead opens it; false with `failure` set.
bool readWholeFile(const QString& path, FileTrust trust, QByteArray& bytes, QString& failure);

// How claimOwnFile ended.
enum class FileClaim {
    Claimed, // the file is at `to` now
    Missing, // there is no file at `from`
    InUse,   // another program holds a lock on it: it stays, for a later try
    Refused, // not the program's own file, or it could not be taken: `failure` says why
};

// Takes the program's own file at `from` by renaming it to `to`, as a queue is taken for
// sending. Another user may put a file in the place of one of ours, so the file is opened
// first as openFileToRead opens the program's own files (FileTrust::OwnFile) and locked, and
// the rename stands only when `to` is then the very file that was opened: a file swapped in
// between is renamed back and refused.
FileClaim claimOwnFile(const QString& from, const QString& to, QString& failure);

// The user `uid` for a person to read: "klsec2 (uid 1002)", or "uid 12345" for a uid that
// names no user.
QString userText(uid_t uid);

// `path` as one word of a shell command a person may copy: in single quotes, each quote in it
// closed, escaped and opened again.
QString shellQuoted(const QString& path);

} // namespace kl::platform
