#pragma once

#include <sys/types.h>

#include <functional>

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
        // The user's, but what it holds may have been changed by someone else: the folder,
        // or one of the files it was asked to trust, could be written by group or others, or a
        // folder above it lets another user rename what it holds. Nothing was changed; each
        // of `untrusted` names one and says how to set it right.
        Untrusted,
        // Reached through a link that another user could point elsewhere, as it lies in a
        // folder they may rename in: the folder it leads to may be theirs, so nothing is
        // written in it, not even the refusal's run files. Each of `untrusted` names such a
        // folder and says how to set it right.
        SwappableLink,
    };
    Outcome outcome = Private;
    QString text;
    QStringList untrusted{};
};

// Keeps the notice of a repair somewhere that outlasts the process, before the repair is made.
using RepairNoticeKeeper = std::function<void(const QString& notice)>;

// Checks the program folder `folder` before anything in it is read. `trustedFiles` name the
// files in it (settings, keys) whose content a start takes as the user's word: as an SSH
// server's strict modes do, they are refused while they or the folder could be written by
// group or others, and left as they are for the user to check and then make private; so is a
// folder whose folders above let another user rename what it holds (foldersAboveUntrusted).
// Otherwise group's and others' write permission is taken off everything of the user's in it,
// after `keepNotice` (when given) has been handed the notice of the repair.
ProgramFolderCheck checkProgramFolder(const QString& folder, const QStringList& trustedFiles = {},
                                      const RepairNoticeKeeper& keepNotice = {});

// Each folder above `folder` that lets another user rename what it holds, and so swap the
// program folder or a folder on the way to it: one that group or others may write without the
// sticky bit, or that belongs to another user than this one and root (root's sticky /tmp is
// safe). One text each, naming the folder and how to set it right; empty when there is none.
// The folders are walked from "/" down, each opened from the one above it without following a
// link, so what is checked is what the path leads to.
QStringList foldersAboveUntrusted(const QString& folder);

// Each folder on the way to the entry `path`, a path without links, that lets another user
// rename what it holds, as foldersAboveUntrusted names them: from "/" down to the folder that
// holds the entry, the entry itself not among them. A link is only as fixed as these folders.
QStringList foldersHoldingUntrusted(const QString& path);

// Takes group's and others' write permission off each of `folders` that is a folder of this
// user's (not a link): the folders the program made above its folder, which an older version
// made with the umask's modes. The folders repaired, one text each; each text is handed to
// `keepNotice` (when given) before its folder is changed.
QStringList keepOthersFromWritingFolders(const QStringList& folders,
                                         const RepairNoticeKeeper& keepNotice = {});

// The entries of `folder` a start trusts that are not the user's own, one text each naming
// it; empty when there is none. `patterns` name them relative to the folder, "/" between
// levels, each level a wildcard pattern matched without regard to case. A file must be one
// notOwnFileReason lets through; a folder must be the user's, not a link to one.
QStringList untrustedEntries(const QString& folder, const QStringList& patterns);

} // namespace kl::platform
