// The replay of an append journal that a crash or a failed flush left: its records read back,
// each file completed or cut back when it is still the file the journal noted, the journal
// kept while a file cannot be written now, and one that cannot be replayed whole set aside for
// the user.
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>

#include "platform/atomic_file.h"
#include "platform/journal/append_journal.h"
#include "platform/journal/append_journal_reading.h"
#include "platform/journal/append_lacking.h"
#include "platform/journal/append_replay_earlier.h"
#include "platform/journal/append_replay_words.h"
#include "platform/journal/append_transaction.h"
#include "platform/own_file.h"

namespace kl::platform::journal {

namespace {

// The unit took effect: a file that settles it is gone or another one (another inode: a folder
// mounted again may give the same file another device number).
bool settled(const JournalPart& part) {
    for (const Noted& settler : part.settlers) {
        struct stat state {};
        if (::lstat(QFile::encodeName(settler.path).constData(), &state) != 0 ||
            state.st_ino != settler.identity.inode)
            return true;
    }
    return false;
}

QString bornText(qint64 bornNs) {
    return QDateTime::fromMSecsSinceEpoch(bornNs / 1'000'000).toString(Qt::ISODateWithMs);
}

// Why the file whose identity is `now` is not the one `noted`; empty when nothing shows it is
// another. The device number alone shows nothing: a share mounted again, as after the restart
// that follows the very power cut a journal is kept for, may come back under another one. A
// file removed after the journal was written may leave its inode number to a file made after
// it, of this user or another: its owner or its birth tells them apart.
QString otherFileReason(const Noted& noted, const FileIdentity& now) {
    const FileIdentity& then = noted.identity;
    if (now.inode != then.inode)
        return QStringLiteral("is no longer the file the journal noted: its inode number is %1, "
                              "the noted file's %2")
            .arg(quint64(now.inode))
            .arg(quint64(then.inode));
    if (now.owner != then.owner)
        return QStringLiteral("is another file under the number the journal noted: it belongs "
                              "to %1, the noted file to %2")
            .arg(userText(now.owner), userText(then.owner));
    if (then.bornNs >= 0 && now.bornNs >= 0 && now.bornNs != then.bornNs)
        return QStringLiteral("is another file under the number the journal noted: it was "
                              "created at %1, the noted file at %2")
            .arg(bornText(now.bornNs), bornText(then.bornNs));
    return {};
}

// The identity of what stands at `path` itself; false when nothing does.
bool identityAt(const QString& path, FileIdentity& identity) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = identityOf(fd, identity);
    ::close(fd);
    return read;
}

// What became of a file of the journal on a replay.
struct Redone {
    // Why the file was left as it is (not the writer's, no longer the noted file, a place it
    // cannot have), for good; empty when it was not.
    QString leftAlone;
    // Why the file does not hold on the disk what the replay is to make of it (it cannot be
    // reached now, a write or flush the system refused), which a later try may not meet; the
    // journal then stays, as it alone holds what the file lacks.
    QString unsettled;
};

// Why the file at `path` cannot be opened to be written: for good when it is a link or a
// folder now, not the file the journal noted; else (gone, its folder not mounted, read-only,
// refused, immutable, an I/O error) only for now.
Redone openFailure(const QString& path) {
    if (errno == ELOOP || errno == EISDIR)
        return {QStringLiteral("is no longer the file the journal noted: it is a link or a "
                               "folder now"),
                {}};
    return {{}, systemFailure(QStringLiteral("open"), path)};
}

// Cuts the noted file back to its noted size when it is still that file and longer.
Redone cutBack(const Noted& noted) {
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openFailure(noted.path);
    struct stat state {};
    FileIdentity now;
    Redone cut;
    if (::fstat(fd, &state) != 0 || !identityOf(fd, now))
        cut.unsettled = systemFailure(QStringLiteral("read the state of"), noted.path);
    else if (otherFileReason(noted, now).isEmpty() && S_ISREG(state.st_mode) &&
             state.st_size > noted.size &&
             (::ftruncate(fd, noted.size) != 0 || ::fdatasync(fd) != 0))
        cut.unsettled = systemFailure(QStringLiteral("cut back"), noted.path);
    ::close(fd);
    return cut;
}

// Undoes the unit's appends to the noted file: not at all when it is gone, with nothing to
// undo, or when it is another file now (`leftAlone`). When the unit's committed appends
// (`written`) reached a file that was there before the unit, that file gone may only be away
// (renamed, its folder not mounted) with them: the journal then waits for it (`unsettled`).
Redone undoAppends(const AppendJournal& journal, const Noted& noted, bool written) {
    if (!noted.impossible.isEmpty())
        return {QStringLiteral("is a file %1").arg(noted.impossible), {}};
    if (!journal.writesTo(noted.path))
        return {QStringLiteral("is not a file its writer uses"), {}};
    struct stat state {};
    if (::lstat(QFile::encodeName(noted.path).constData(), &state) != 0) {
        // The note made before a file was created names no file the appends reached, and a file
        // the unit created may be gone by an undo of this very replay that a crash cut short:
        // only a file that was there before the unit is waited for.
        if (written && !noted.created)
            return {{}, systemFailure(QStringLiteral("find"), noted.path)};
        return {};
    }
    if (noted.created && noted.identity.inode == 0) {
        // Noted before it was created: only an empty file of this program's user can be it.
        if (!notOwnFileReason(noted.path, state).isEmpty() || state.st_size != 0)
            return {QStringLiteral("is not the file the save was creating"), {}};
        removeFile(noted.path);
        return {};
    }
    FileIdentity now;
    if (!identityAt(noted.path, now))
        return {};
    if (QString other = otherFileReason(noted, now); !other.isEmpty())
        return {other, {}};
    if (!noted.created)
        return cutBack(noted);
    removeFile(noted.path);
    return {};
}

// Why the part, which lacks its commit line, must have been committed before the journal lost
// it: a unit writes to its files only once its part is committed, and a file of the writer's that
// its part notes holds more than it did before the unit, as the very file noted. Empty when
// nothing shows it, as after a crash while the part was written, which rolls the part back. An
// undo's part notes what an undo cuts back, which is longer than the note by its nature: in a
// journal whose undos are not marked, only a part with an append is surely a unit's; and
// versions before records were checked wrote a large unit's files before its commit.
QString cutOffAfterItsCommit(const AppendJournal& journal, const ReadJournal& read,
                             const JournalPart& part) {
    if (part.committed || part.undo || !read.checksRecords || (!read.marksUndos && !part.appending))
        return {};
    for (const Noted& noted : part.files) {
        struct stat state {};
        FileIdentity now;
        if (noted.impossible.isEmpty() && noted.identity.inode != 0 &&
            journal.writesTo(noted.path) &&
            ::lstat(QFile::encodeName(noted.path).constData(), &state) == 0 &&
            S_ISREG(state.st_mode) && state.st_size > noted.size && identityAt(noted.path, now) &&
            otherFileReason(noted, now).isEmpty())
            return QStringLiteral("a save whose commit line is gone while %1 holds what the save "
                                  "wrote to it (%2 bytes, %3 before the save): the journal is "
                                  "damaged, and the save was left in the file")
                .arg(noted.path)
                .arg(qint64(state.st_size))
                .arg(qint64(noted.size));
    }
    return {};
}

// The lines the noted file holds past its noted size while it is still that file; none when it
// holds no more, is another, or cannot be read.
qsizetype linesPast(const Noted& noted) {
    const int fd = openToRead(noted.path);
    struct stat state {};
    FileIdentity now;
    qsizetype lines = 0;
    if (fd >= 0 && ::fstat(fd, &state) == 0 && identityOf(fd, now) &&
        otherFileReason(noted, now).isEmpty() && S_ISREG(state.st_mode)) {
        QByteArray part;
        for (off_t at = noted.size; at < state.st_size; at += part.size()) {
            part.resize(qsizetype(std::min<off_t>(1024 * 1024, state.st_size - at)));
            if (!readAllAt(fd, at, part))
                break;
            lines += part.count('\n');
        }
    }
    if (fd >= 0)
        ::close(fd);
    return lines;
}

// What the undo `part` leaves out of an archive folder, when it is the drop of a folder from a
// save (every file it cuts back is of a droppable group) rather than the roll-back of a save the
// clock still holds: the save went on without the folder, which lacks for good the lines it held
// for it. Said before the cut, which may be done already. Empty for any other part.
QString leftOutText(const AppendJournal& journal, const JournalPart& part) {
    const auto ofAGroup = [&](const Noted& noted) {
        return journal.droppableGroup && !journal.droppableGroup(noted.path).isEmpty();
    };
    if (!part.undo || part.files.empty() ||
        !std::all_of(part.files.begin(), part.files.end(), ofAGroup))
        return {};
    QStringList lacking;
    for (const Noted& noted : part.files) {
        const qsizetype lines = part.committed ? 0 : linesPast(noted);
        lacking
            << (lines > 0
                    ? QStringLiteral("%1 lacks the %2 line(s) the save held for it")
                          .arg(noted.path)
                          .arg(lines)
                    : QStringLiteral("%1 lacks the lines the save held for it").arg(noted.path));
    }
    return QStringLiteral("The save that the journal %1 kept went on without an archive folder "
                          "the system refused: %2, which a later save adds only if they wait in "
                          "%3; the payroll files hold their clockings")
        .arg(journal.path, lacking.join(QStringLiteral("; ")), lackingPath(journal.path));
}

// True when `fd` holds `bytes` at `offset`.
bool holdsAt(int fd, off_t offset, const QByteArray& bytes) {
    QByteArray there(bytes.size(), Qt::Uninitialized);
    return readAllAt(fd, offset, there) && there == bytes;
}

// Why the open file `fd` cannot take the noted bytes; empty when it can.
Redone notToWriteReason(int fd, const Noted& noted) {
    struct stat state {};
    FileIdentity now;
    if (::fstat(fd, &state) != 0 || !identityOf(fd, now))
        return {{}, systemFailure(QStringLiteral("read the state of"), noted.path)};
    if (!S_ISREG(state.st_mode))
        return {QStringLiteral("is no longer the file the journal noted: it is no plain file"), {}};
    if (QString other = otherFileReason(noted, now); !other.isEmpty())
        return {other, {}};
    if (state.st_size < noted.size)
        return {QStringLiteral("is shorter than before the save"), {}};
    return {};
}

// Completes the journalled bytes in their file and puts them on the disk. Bytes the file holds
// already are written again in place, not trusted: after a flush the system refused, the file
// may read them from memory that never reaches the disk, which a write marks to go there again.
Redone redoAppend(const AppendJournal& journal, const Appended& appended) {
    const Noted& noted = appended.file;
    if (!noted.impossible.isEmpty())
        return {QStringLiteral("is a file %1").arg(noted.impossible), {}};
    if (!journal.writesTo(noted.path))
        return {QStringLiteral("is not a file its writer uses"), {}};
    const int fd = ::open(QFile::encodeName(noted.path).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openFailure(noted.path);
    Redone redone = notToWriteReason(fd, noted);
    if (!redone.leftAlone.isEmpty() || !redone.unsettled.isEmpty()) {
    } else if ((!holdsAt(fd, noted.size, appended.bytes) && ::ftruncate(fd, noted.size) != 0) ||
               ::lseek(fd, noted.size, SEEK_SET) < 0 || !writeAll(fd, appended.bytes)) {
        const int error = errno;
        const QString failure = systemFailure(QStringLiteral("write"), noted.path);
        // No later try puts bytes where no file of this file system can hold them.
        if (error == EFBIG || error == EINVAL || error == EOVERFLOW)
            redone.leftAlone = QStringLiteral("cannot hold them at byte %1 (%2)")
                                   .arg(qint64(noted.size))
                                   .arg(failure);
        else
            redone.unsettled = failure;
    } else if (::fdatasync(fd) != 0) {
        redone.unsettled = systemFailure(QStringLiteral("flush"), noted.path);
    }
    ::close(fd);
    return redone;
}

// The files a replay completed from the journal's committed appends, each once, for the note
// that says the journal's save is whole on the disk.
class CompletedFiles {
public:
    void note(const QString& path, const Redone& redone) {
        if (redone.leftAlone.isEmpty() && redone.unsettled.isEmpty() && !m_paths.contains(path))
            m_paths << path;
    }
    void sayTo(const AppendJournal& journal) const {
        if (!m_paths.isEmpty() && journal.completed)
            journal.completed(QStringLiteral("Completed the save that the journal %1 kept: %2 "
                                             "now hold on the disk what it kept")
                                  .arg(journal.path, m_paths.join(QStringLiteral(", "))));
    }

private:
    QStringList m_paths;
};

// Where a record begins in the journal, and where it ends.
using RecordRange = std::pair<qsizetype, qsizetype>;

// Puts in place of the journal `journal` one without the records `completed` (in the order of
// the journal) of appends that are on the disk in their files now. Such a file then no longer
// waits with the journal for another file, whose return may come after a payroll import took
// this one. The new journal is put on the disk whole and renamed over the old one, which
// stays as it was when that cannot be done.
void dropCompletedRecords(const QString& journalPath, const QByteArray& journal,
                          const std::vector<RecordRange>& completed) {
    if (completed.empty())
        return;
    QByteArray kept;
    qsizetype from = 0;
    for (const auto& [start, end] : completed) {
        kept += QByteArrayView(journal).sliced(from, start - from);
        from = end;
    }
    kept += QByteArrayView(journal).sliced(from);
    QString failure;
    replacePrivateFileAtomically(journalPath, kept, failure);
}

} // namespace

JournalReplay rollBackInterruptedAppends(const AppendJournal& journal) {
    const auto say = [&](const QString& note) {
        if (journal.leftAlone)
            journal.leftAlone(note);
    };
    const OwnJournal own = readOwnJournal(journal.path);
    if (!own.unreadable.isEmpty()) {
        say(keptJournalText(journal.path, own.unreadable));
        return {own.unreadable, {}};
    }
    if (!own.read) {
        if (own.untrusted.isEmpty())
            return {};
        // Refused, it may still be the only copy of a save: saves wait for it rather than start
        // a new journal at its place, which would remove it unread.
        const QString refused =
            own.untrusted +
            QStringLiteral(": the journal was not replayed and was left in place, and saves wait "
                           "until it is a plain file of this user's with mode 0600 again (check "
                           "it, then chmod 600 \"%1\") or is moved out of the folder")
                .arg(journal.path);
        say(keptJournalText(journal.path, refused));
        return {refused, {}};
    }
    const ReadJournal read = readJournal(own.bytes);
    // What keeps the journal: an undo first met names no lines, since the clock was not cleared
    // of them and a later download brings them again; else each file whose committed lines
    // wait, once.
    QString undoLeft;
    std::vector<UnwrittenFile> waiting;
    const auto keepWaiting = [&](const Noted* file, const Redone& redone) {
        if (redone.unsettled.isEmpty())
            return;
        if (file)
            addOnce(waiting, *file, redone.unsettled);
        else if (undoLeft.isEmpty() && waiting.empty())
            undoLeft = cutOffLaterText(journal.path, redone.unsettled);
    };
    // The files whose committed appends no try can put in them, each once.
    std::vector<UnwrittenFile> unwritable;
    // What an undo left out of an archive folder, each once said.
    QStringList leftOut;
    const auto undoPart = [&](const JournalPart& part) {
        for (auto noted = part.files.crbegin(); noted != part.files.crend(); ++noted) {
            const Redone undone = undoAppends(journal, *noted, part.committed);
            if (!undone.leftAlone.isEmpty())
                say(QStringLiteral("The journal %1 of an interrupted save names %2, which %3: the "
                                   "file was left alone")
                        .arg(journal.path, noted->path, undone.leftAlone));
            keepWaiting(nullptr, undone);
        }
    };
    CompletedFiles completed;
    std::vector<RecordRange> onDisk;
    // The parts committed but for their lost commit line, each with why it must have been, and
    // the part the damage is in where it may have taken effect.
    std::vector<PartAside> aside;
    const std::size_t undoneFrom = undoneByAnEarlierVersion(read);
    for (std::size_t index = 0; index < read.parts.size(); ++index) {
        const JournalPart& part = read.parts[index];
        if (QString text = leftOutText(journal, part); !text.isEmpty())
            leftOut << text;
        if (part.committed && (part.settlers.empty() || settled(part)) && index < undoneFrom) {
            for (const Appended& appended : part.appends) {
                const Redone redone = redoAppend(journal, appended);
                if (!redone.leftAlone.isEmpty())
                    addOnce(unwritable, appended.file, redone.leftAlone);
                keepWaiting(&appended.file, redone);
                completed.note(appended.file.path, redone);
                if (redone.leftAlone.isEmpty() && redone.unsettled.isEmpty())
                    onDisk.emplace_back(appended.recordStart, appended.recordEnd);
            }
            continue;
        }
        // A committed part damaged is set aside with the journal, never rolled back: the clock
        // may be cleared of what it saved.
        if (QString damage = cutOffAfterItsCommit(journal, read, part); !damage.isEmpty())
            aside.push_back({&part, damage});
        else
            undoPart(part);
    }
    // A damaged part whose settling file still stands took no effect, committed or not: the
    // files noted before its damage are rolled back as they would be were it read whole.
    if (!read.damagedPart.settlers.empty() && !settled(read.damagedPart))
        undoPart(read.damagedPart);
    else if (!read.damage.isEmpty())
        aside.push_back({&read.damagedPart, {}});
    if (undoneFrom < read.parts.size())
        leftOut << undoneArchiveText(journal, read, undoneFrom);
    for (const QString& text : std::as_const(leftOut)) {
        if (text.isEmpty())
            continue;
        if (journal.completed)
            journal.completed(text);
    }
    // What a later try may still write stays in the journal, which is set aside only once
    // nothing but what no try can write is left.
    const QString unsettled = !undoLeft.isEmpty() ? undoLeft
                              : waiting.empty()   ? QString()
                                                  : heldText(journal, read, waiting);
    if (!unsettled.isEmpty()) {
        dropCompletedRecords(journal.path, own.bytes, onDisk);
        say(keptJournalText(journal.path, unsettled));
        return {unsettled, {}};
    }
    completed.sayTo(journal);
    removeLinesFiles(journal.path);
    if (unwritable.empty() && read.damage.isEmpty() && aside.empty()) {
        removeJournal(journal.path);
        return {};
    }
    const JournalReplay replay = setAside(journal, read, unwritable, aside);
    say(replay.notice);
    return replay;
}

} // namespace kl::platform::journal
