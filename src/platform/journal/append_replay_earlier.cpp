// That version cut a unit's files back and removed those the unit created before it took the
// unit's parts out of its journal, and it cut them from the unit's last append back to its first:
// a file the unit created is removed only once every append after its first one is undone. So in
// its journal a file a part created, gone from a folder that stands, shows the undo begun only
// while every file the unit appended to after it holds no more than it did before that append. A
// file that still holds such an append shows the undo had not begun: the created file was taken
// away after the save (a payroll import, say), the clock may have been cleared of it since, and
// the save stands. Every later version puts its undo in the journal before it cuts a file.
#include "platform/journal/append_replay_earlier.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kl::platform::journal {

namespace {

// The file the unit created that is gone while its folder stands.
bool removedWhileItsFolderStands(const Noted& noted) {
    struct stat state {};
    return noted.created && noted.identity.inode != 0 && noted.impossible.isEmpty() &&
           ::lstat(QFile::encodeName(noted.path).constData(), &state) != 0 && errno == ENOENT &&
           QFileInfo(noted.path).absoluteDir().exists();
}

// The noted file still holds what `appended` put in it: it is there, the very file, longer than
// before the append.
bool stillHolds(const Appended& appended) {
    struct stat state {};
    return appended.file.impossible.isEmpty() &&
           ::lstat(QFile::encodeName(appended.file.path).constData(), &state) == 0 &&
           S_ISREG(state.st_mode) && state.st_ino == appended.file.identity.inode &&
           state.st_size > appended.file.size;
}

// True when an append after the first one to `removed`, from the part at `index` on, is still
// in its file: the undo that would have removed it had not come so far.
bool heldAfter(const ReadJournal& read, std::size_t index, const QString& removed) {
    bool after = false;
    for (; index < read.parts.size(); ++index) {
        for (const Appended& appended : read.parts[index].appends) {
            if (after && stillHolds(appended))
                return true;
            after = after || appended.file.path == removed;
        }
    }
    return false;
}

} // namespace

std::size_t undoneByAnEarlierVersion(const ReadJournal& read) {
    if (read.marksUndos || read.checksRecords)
        return read.parts.size();
    for (std::size_t index = 0; index < read.parts.size(); ++index) {
        const std::vector<Noted>& files = read.parts[index].files;
        const auto removed = std::find_if(files.begin(), files.end(), removedWhileItsFolderStands);
        if (removed == files.end())
            continue;
        return heldAfter(read, index, removed->path) ? read.parts.size() : index;
    }
    return read.parts.size();
}

QString undoneArchiveText(const AppendJournal& journal, const ReadJournal& read, std::size_t from) {
    std::map<QString, qsizetype> lines;
    for (std::size_t index = from; index < read.parts.size(); ++index) {
        for (const Appended& appended : read.parts[index].appends) {
            const Noted& file = appended.file;
            const FileRole role = file.role != FileRole::Unnoted ? file.role
                                  : journal.roleOf               ? journal.roleOf(file.path)
                                                                 : FileRole::Payroll;
            if (role == FileRole::Archive)
                lines[file.path] += appended.bytes.count('\n');
        }
    }
    if (lines.empty())
        return {};
    QStringList lacking;
    for (const auto& [path, count] : lines)
        lacking
            << QStringLiteral("%1 lacks the %2 line(s) that save held for it").arg(path).arg(count);
    return QStringLiteral("The save journal %1, left by an earlier version of this program while "
                          "it was taking back a save the clock was not cleared of, was finished: "
                          "%2. The clock's next download saves those clockings again, archive "
                          "copies included; until then the archive folder lacks them")
        .arg(journal.path, lacking.join(QStringLiteral("; ")));
}

} // namespace kl::platform::journal
