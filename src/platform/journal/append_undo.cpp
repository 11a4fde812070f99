// How a unit undoes appends, the journal first (see AppendTransaction): a roll-back, and the
// drop of a group whose file the system refused twice, in an append, a sync or at the unit's
// end; the journal that replaces the one before, and where it holds the appends that stay.
#include <algorithm>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/journal/append_journal.h"
#include "platform/journal/append_journal_reading.h"
#include "platform/journal/append_lacking.h"
#include "platform/journal/append_transaction.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"

namespace kl::platform::journal {

namespace {

// Cuts the file at `path` back to `size`, or removes it, on the disk, while it is still the file
// `identity` names; nothing to do when it is gone or another file now.
bool cutOnDisk(const QString& path, const FileIdentity& identity, off_t size, bool remove) {
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    FileIdentity now;
    struct stat state {};
    bool done = ::fstat(fd, &state) == 0 && identityOf(fd, now);
    const bool same = done && now.device == identity.device && now.inode == identity.inode;
    if (same && remove)
        done = ::unlink(encoded.constData()) == 0 && syncFolder(QFileInfo(path).absolutePath());
    else if (same && state.st_size > size)
        done = ::ftruncate(fd, size) == 0 && ::fdatasync(fd) == 0;
    ::close(fd);
    return done;
}

} // namespace

QString AppendTransaction::DroppedGroup::text() const {
    const QString unreadText =
        unread == 0 ? QString()
                    : QStringLiteral("; %1 more append(s) of the save for it could not be read "
                                     "back from the save journal, which no save adds: compare "
                                     "its archive files with the payroll files")
                          .arg(unread);
    return keptText() + unreadText;
}

QString AppendTransaction::DroppedGroup::keptText() const {
    if (keptIn.isEmpty())
        return QStringLiteral("%1: %2 lacks the %3 line(s) the save held for it, which no later "
                              "save adds to it; the payroll files hold their clockings")
            .arg(failure, group)
            .arg(lines);
    return QStringLiteral("%1: %2 lacks the %3 line(s) the save held for it, which wait in %4 "
                          "until a later save adds them once the folder takes writes again; the "
                          "payroll files hold their clockings")
        .arg(failure, group)
        .arg(lines)
        .arg(keptIn);
}

QString AppendTransaction::groupOf(const QString& path) const {
    return m_journalSpec.droppableGroup && path != m_journalSpec.path
               ? m_journalSpec.droppableGroup(path)
               : QString();
}

bool AppendTransaction::rollBack(std::size_t mark) {
    // The whole save undone, the clock keeps what a dropped group lacks: none of it waits.
    if (mark == 0) {
        for (auto group = m_dropped.rbegin(); group != m_dropped.rend(); ++group) {
            if (group->keptFrom >= 0)
                takeBackLacking(m_journalSpec.path, group->keptFrom);
            group->keptIn.clear();
            group->keptFrom = -1;
        }
    }
    QString failure;
    return undo([mark](std::size_t index) { return index >= mark; }, failure);
}

bool AppendTransaction::undo(const std::function<bool(std::size_t index)>& undone,
                             QString& failure) {
    // What stays, and where each file with journalled appends undone is cut back to (its size
    // before the first of them); appends still buffered reached neither a file nor a commit.
    std::vector<Append> kept;
    // The appends that reached no commit, which go from memory alone whatever comes of the rest.
    std::vector<Append> notBuffered;
    std::map<std::size_t, off_t> cutTo;
    std::vector<bool> keeps(m_files.size(), false);
    std::vector<bool> touched(m_files.size(), false);
    for (std::size_t index = 0; index < m_appends.size(); ++index) {
        const Append& append = m_appends[index];
        const bool goes = undone(index);
        if (!goes || append.stage != Stage::Buffered)
            notBuffered.push_back(append);
        if (!goes) {
            kept.push_back(append);
            keeps[append.file] = true;
            continue;
        }
        touched[append.file] = true;
        if (append.stage == Stage::Buffered)
            continue;
        const auto [at, added] = cutTo.try_emplace(append.file, append.place.fileOffset);
        if (!added)
            at->second = std::min(at->second, append.place.fileOffset);
    }
    std::vector<Cut> cuts;
    for (const auto& [file, size] : cutTo)
        cuts.push_back({file, size, m_files[file].created && !keeps[file]});
    // An undo the journal still ends in is noted again in the new one: its cuts are not known to
    // be on the disk.
    for (const Cut& left : m_undoLeft) {
        auto same = std::find_if(cuts.begin(), cuts.end(),
                                 [&](const Cut& cut) { return cut.file == left.file; });
        if (same == cuts.end())
            cuts.push_back(left);
        else
            *same = {left.file, std::min(same->size, left.size), same->remove || left.remove};
    }
    bool journalled = true;
    QByteArray journal;
    if (!cutTo.empty()) {
        QByteArray tail = JournalUndoLine;
        for (const Cut& cut : cuts) {
            const File& file = m_files[cut.file];
            tail += journalLine(cut.remove, cut.size, file.identity, file.path);
        }
        QByteArray keptLines;
        journalled = journalledLines(kept, keptLines) &&
                     replaceJournal(m_settlers + keptLines + tail, journal, failure);
    }
    // Not journalled, the unit stands as it was: only what reached no commit goes. Journalled,
    // the appends that stay are found in the journal that now stands.
    m_appends = journalled ? std::move(kept) : std::move(notBuffered);
    if (journalled && !cutTo.empty()) {
        relocateJournalled(journal);
        m_undoLeft = cuts;
    }
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        File& file = m_files[index];
        // A created file left with nothing of the unit goes (the undo's cut removes one that
        // was written to; one only buffered appends were for holds nothing yet).
        const bool stillAppended =
            std::any_of(m_appends.begin(), m_appends.end(),
                        [index](const Append& append) { return append.file == index; });
        if (!touched[index] || stillAppended || !file.created || file.fd < 0)
            continue;
        ::close(file.fd);
        file.fd = -1;
        if (!cutTo.contains(index))
            removeFile(file.path);
    }
    if (!journalled)
        return false;
    // The journal records the undo: cuts the system refuses now are left to the unit's next
    // journal write, its end, or the next start.
    finishUndo(failure);
    return true;
}

bool AppendTransaction::journalledLines(const std::vector<Append>& appends,
                                        QByteArray& lines) const {
    lines.clear();
    QString failure;
    const int journalFd = openToRead(m_journalSpec.path);
    std::vector<bool> noted(m_files.size(), false);
    bool read = true;
    for (auto append = appends.begin(); append != appends.end() && read; ++append) {
        // Appends a flush put on the disk before the journal went need no journal.
        if (append->stage == Stage::Buffered || append->place.recordStart < 0)
            continue;
        const File& file = m_files[append->file];
        const JournalledBytes& place = append->place;
        if (!noted[append->file]) {
            lines +=
                journalLine(file.created, place.fileOffset, file.identity, file.path, file.role);
            noted[append->file] = true;
        }
        QByteArray bytes = append->bytes;
        if (append->stage == Stage::Written) {
            bytes.clear();
            read = readVouched(
                journalFd, m_journalSpec.path, file.path, file.identity, place,
                [&bytes](QByteArrayView part, QString&) {
                    bytes += part;
                    return true;
                },
                failure);
        }
        lines += AppendRecord(place.fileOffset, file.identity.device, file.identity.inode,
                              file.path, bytes)
                     .text();
    }
    if (journalFd >= 0)
        ::close(journalFd);
    if (!lines.isEmpty())
        lines += JournalCommitLine;
    return read;
}

void AppendTransaction::relocateJournalled(const QByteArray& journal) {
    // A place is found by the file (its path and number) and where the bytes go in it; one the
    // new journal does not hold keeps its old place, which then vouches for nothing.
    using FilePlace = std::tuple<QString, quint64, qint64>;
    std::map<FilePlace, qint64> recordAt;
    for (const JournalPart& part : readJournal(journal).parts) {
        for (const Appended& appended : part.appends)
            recordAt[{appended.file.path, quint64(appended.file.identity.inode),
                      qint64(appended.file.size)}] = appended.recordStart;
    }
    const auto relocate = [&](const File& file, JournalledBytes& place) {
        const auto found =
            recordAt.find({file.path, quint64(file.identity.inode), qint64(place.fileOffset)});
        if (place.recordStart >= 0 && found != recordAt.end())
            place.recordStart = found->second;
    };
    for (Append& append : m_appends) {
        if (append.stage != Stage::Buffered)
            relocate(m_files[append.file], append.place);
    }
    for (File& file : m_files) {
        for (JournalledBytes& piece : file.carried)
            relocate(file, piece);
    }
}

bool AppendTransaction::replaceJournal(const QByteArray& unitPart, QByteArray& journal,
                                       QString& failure) {
    journal.clear();
    if (m_unitStart == 0 && unitPart.isEmpty()) {
        removeJournal(m_journalSpec.path);
        m_journalSize = 0;
        return true;
    }
    QFile current(m_journalSpec.path);
    if (m_unitStart > 0 && current.open(QIODevice::ReadOnly))
        journal = current.read(m_unitStart);
    current.close();
    if (journal.size() != m_unitStart) {
        failure = systemFailure(QStringLiteral("read"), m_journalSpec.path);
        return false;
    }
    journal += (m_unitStart == 0 ? JournalVersionLine : QByteArray()) + unitPart;
    return putJournal(journal, failure);
}

bool AppendTransaction::putJournal(const QByteArray& journal, QString& failure) {
    // Replaced whole, never cut and written again: at every instant the disk holds the journal
    // before the undo or the one after it.
    if (!triedTwice(
            [&](QString& why) {
                return replaceFileAtomically(m_journalSpec.path, journal, PrivateFileMode, why);
            },
            failure)) {
        m_failedFile = m_journalSpec.path;
        return false;
    }
    m_journalSize = journal.size();
    return true;
}

bool AppendTransaction::makeCuts(QString& failure) {
    std::vector<Cut> left;
    for (const Cut& cut : m_undoLeft) {
        const File& file = m_files[cut.file];
        const auto cutBack = [&](QString& why) {
            if (cutOnDisk(file.path, file.identity, cut.size, cut.remove))
                return true;
            why = systemFailure(cut.remove ? QStringLiteral("remove") : QStringLiteral("cut back"),
                                file.path);
            return false;
        };
        // A file of a droppable group is one the system may refuse for good (a failing archive
        // disk): its group is said to lack the copy, and the save goes on.
        if (QString why; !triedTwice(cutBack, why) && groupOf(file.path).isEmpty()) {
            failure = why;
            m_failedFile = file.path;
            left.push_back(cut);
        }
    }
    m_undoLeft = left;
    return left.empty();
}

bool AppendTransaction::finishUndo(QString& failure) {
    if (m_undoLeft.empty())
        return true;
    if (!makeCuts(failure))
        return false;
    // The files are cut on the disk: a commit line closes the undo, whose notes then undo
    // nothing, and the unit's later records follow it.
    const bool nothingLeft = m_unitStart == 0 && m_settlers.isEmpty() &&
                             std::none_of(m_appends.begin(), m_appends.end(), [](const Append& a) {
                                 return a.stage != Stage::Buffered;
                             });
    if (nothingLeft) {
        removeJournal(m_journalSpec.path);
        m_journalSize = 0;
        return true;
    }
    if (!triedTwice(
            [this](QString& why) {
                return appendToJournal(m_journalSpec.path, m_journalSize, {JournalCommitLine}, why);
            },
            failure)) {
        m_failedFile = m_journalSpec.path;
        return false;
    }
    m_journalSize += JournalCommitLine.size();
    return true;
}

bool AppendTransaction::wasDropped(const QString& group) const {
    return !group.isEmpty() &&
           std::any_of(m_dropped.begin(), m_dropped.end(),
                       [&](const DroppedGroup& dropped) { return dropped.group == group; });
}

bool AppendTransaction::dropFailedGroup(const QString& failure) {
    const QString group = groupOf(m_failedFile);
    if (group.isEmpty() || wasDropped(group))
        return false;
    const auto inGroup = [&](std::size_t index) {
        return groupOf(m_files[m_appends[index].file].path) == group;
    };
    qsizetype unread = 0;
    const std::vector<LinesFor> lines = bytesOf(inGroup, unread);
    QString why;
    if (!undo(inGroup, why))
        return false;
    noteDropped(group, failure, lines, unread);
    return true;
}

bool AppendTransaction::leaveOut(const QString& path, QByteArray bytes, const QString& failure) {
    if (groupOf(path).isEmpty())
        return false;
    if (!wasDropped(groupOf(path))) {
        m_failedFile = path;
        if (!dropFailedGroup(failure))
            return false;
    }
    if (!bytes.isEmpty())
        keepForDropped(path, bytes);
    return true;
}

void AppendTransaction::noteDropped(const QString& group, const QString& failure,
                                    const std::vector<LinesFor>& lines, qsizetype unread) {
    DroppedGroup dropped;
    dropped.group = group;
    dropped.failure = failure;
    dropped.unread = unread;
    for (const auto& [path, bytes] : lines)
        dropped.lines += bytes.count('\n');
    QString unkept;
    if (!lines.empty() && (dropped.keptFrom = keepLacking(m_journalSpec.path, lines, unkept)) >= 0)
        dropped.keptIn = lackingPath(m_journalSpec.path);
    m_dropped.push_back(dropped);
}

void AppendTransaction::keepForDropped(const QString& path, const QByteArray& bytes) {
    const QString group = groupOf(path);
    const auto dropped = std::find_if(m_dropped.begin(), m_dropped.end(),
                                      [&](const DroppedGroup& d) { return d.group == group; });
    dropped->lines += bytes.count('\n');
    QString unkept;
    const qint64 before = keepLacking(m_journalSpec.path, {{path, bytes}}, unkept);
    if (before < 0) {
        dropped->keptIn.clear();
        return;
    }
    if (dropped->keptFrom < 0) {
        dropped->keptFrom = before;
        dropped->keptIn = lackingPath(m_journalSpec.path);
    }
}

std::vector<LinesFor>
AppendTransaction::bytesOf(const std::function<bool(std::size_t index)>& counted,
                           qsizetype& unread) const {
    std::vector<LinesFor> lines;
    const int journalFd = openToRead(m_journalSpec.path);
    for (std::size_t index = 0; index < m_appends.size(); ++index) {
        const Append& append = m_appends[index];
        if (!counted(index))
            continue;
        const File& file = m_files[append.file];
        QByteArray bytes = append.bytes;
        QString why;
        if (append.stage == Stage::Written &&
            !readVouched(
                journalFd, m_journalSpec.path, file.path, file.identity, append.place,
                [&bytes](QByteArrayView part, QString&) {
                    bytes += part;
                    return true;
                },
                why)) {
            ++unread;
            continue;
        }
        lines.emplace_back(file.path, std::move(bytes));
    }
    if (journalFd >= 0)
        ::close(journalFd);
    return lines;
}

bool AppendTransaction::dropGroupAtEnd(std::size_t index, const QString& failure) {
    const QString group = groupOf(m_files[index].path);
    QString why;
    if (!finishUndo(why))
        return false;
    QFile current(m_journalSpec.path);
    QByteArray journal;
    if (current.open(QIODevice::ReadOnly))
        journal = current.read(m_journalSize);
    current.close();
    const ReadJournal read = readJournal(journal);
    if (journal.size() != m_journalSize || !read.damage.isEmpty())
        return false;
    // The group's records go from every part, those of earlier units left to flush too, and
    // each of its files is cut back to its size before the first of them (removed when a save
    // of the journal created it).
    struct Dropping {
        FileIdentity identity;
        off_t size = 0;
        bool created = false;
    };
    std::map<QString, Dropping> files;
    std::vector<LinesFor> lines;
    QByteArray kept;
    qsizetype from = 0;
    qint64 droppedBeforeUnit = 0;
    for (const JournalPart& part : read.parts) {
        for (const Appended& appended : part.appends) {
            if (groupOf(appended.file.path) != group)
                continue;
            const auto [at, added] = files.try_emplace(
                appended.file.path, Dropping{appended.file.identity, appended.file.size, false});
            at->second.size = std::min(at->second.size, appended.file.size);
            lines.emplace_back(appended.file.path, appended.bytes);
            kept += QByteArrayView(journal).sliced(from, appended.recordStart - from);
            from = appended.recordEnd;
            if (appended.recordEnd <= m_unitStart)
                droppedBeforeUnit += appended.recordEnd - appended.recordStart;
        }
    }
    for (const JournalPart& part : read.parts) {
        for (const Noted& noted : part.files) {
            if (const auto at = files.find(noted.path);
                at != files.end() && noted.created &&
                noted.identity.inode == at->second.identity.inode)
                at->second.created = true;
        }
    }
    kept += QByteArrayView(journal).sliced(from);
    if (!files.empty())
        kept += JournalUndoLine;
    for (const auto& [path, dropping] : files)
        kept += journalLine(dropping.created, dropping.size, dropping.identity, path);
    if (!putJournal(kept, why))
        return false;
    m_unitStart -= droppedBeforeUnit;
    // The group's files leave the unit; the cuts are the undo the journal ends in now.
    for (const auto& [path, dropping] : files) {
        auto file = std::find_if(m_files.begin(), m_files.end(),
                                 [&](const File& f) { return f.path == path; });
        if (file == m_files.end()) {
            File left;
            left.path = path;
            left.identity = dropping.identity;
            file = m_files.insert(m_files.end(), left);
        }
        m_undoLeft.push_back(
            {std::size_t(file - m_files.begin()), dropping.size, dropping.created});
    }
    for (std::size_t other = 0; other < m_files.size(); ++other) {
        File& file = m_files[other];
        if (groupOf(file.path) != group)
            continue;
        if (file.fd >= 0)
            ::close(file.fd);
        file.fd = -1;
        file.flushed = true;
        file.carried.clear();
        std::erase_if(m_appends, [other](const Append& append) { return append.file == other; });
    }
    relocateJournalled(kept);
    noteDropped(group, failure, lines);
    finishUndo(why);
    return true;
}

} // namespace kl::platform::journal
