#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>

namespace kl::platform {

// The mode of the folders and files that hold the program's settings, keys, journals and logs.
constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;

// The mode a new file at `path` is made with. The program folder is the user's alone, so what
// the program makes in it is PrivateFileMode; elsewhere (a data or export folder the user
// chose, which other programs read) it is `elsewhere`.
mode_t modeOfNewFile(const QString& path, mode_t elsewhere);

// Makes the folder at `path` with mode 0700 whatever the umask, and each missing folder above
// it the same way; true when it is a folder afterwards, else false with the reason in
// `failure` when given.
bool makePrivateFolder(const QString& path, QString* failure = nullptr);

// Leaves group and others without write permission on every file and folder the process
// makes from now on, whatever umask it was started with: a payroll program may read the
// export files as another user, but no one else may change what this program wrote.
void keepOthersFromWriting();

// Whether the program folder can be trusted: everything in it (settings, keys, journals that
// a start replays) is taken as this user's own.
struct ProgramFolderCheck {
    enum Outcome {
        // The user's, and no one else can write in it (or it does not exist yet).
        Private,
        // The user's, but group or others could write in it or in folders and files of the
        // user's below it: their write permission was taken away throughout; `text` says
        // so, for the user to hear.
        Repaired,
        // Another user's, or one that could not be repaired; `text` says why.
        Refused,
    };
    Outcome outcome = Private;
    QString text;
};
ProgramFolderCheck checkProgramFolder(const QString& folder);

// The entries of `folder` a start trusts that are not the user's own, one text each naming
// it; empty when there is none. `patterns` name them relative to the folder, "/" between
// levels, each level a wildcard pattern matched without regard to case. A file must be one
// notOwnFileReason lets through; a folder must be the user's, not a link to one.
QStringList untrustedEntries(const QString& folder, const QStringList& patterns);

} // namespace kl::platform
