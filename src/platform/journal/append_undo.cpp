// How a unit undoes appends, the journal first (see AppendTransaction): a roll-back, the journal
// that replaces the one before, and where it holds the appends that stay. The drop of a group,
// which undoes its appends so, is append_drop.cpp.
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

QString AppendTransaction::groupOf(const QString& path) const {
    return m_journalSpec.droppableGroup && path != m_journalSpec.path
               ? m_journalSpec.droppableGroup(path)
               : QString();
}

bool AppendTransaction::rollBack(std::size_t mark) {
    QString failure;
    if (!undo([mark](std::size_t index) { return index >= mark; }, failure))
        return false;
    // The whole save undone, the clock keeps what a dropped group lacks: none of it waits. Not
    // before: a save the journal still holds keeps its lines waiting.
    if (mark == 0) {
        for (auto group = m_dropped.rbegin(); group != m_dropped.rend(); ++group) {
            if (group->keptFrom >= 0)
                takeBackLacking(m_journalSpec.path, group->keptFrom);
            group->keptIn.clear();
            group->keptFrom = -1;
        }
    }
    return true;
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

} // namespace kl::platform::journal
