// The order of a unit's journal writes, file writes and flushes is what keeps it whole through
// a crash: its appends and sync read here, how its files are flushed and written again in
// append_flush.cpp, its undos and the journals they write in append_undo.cpp, the drop of a
// group in append_drop.cpp; which journals are held is append_journals_held.cpp.
#include "platform/journal/append_transaction.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/event_pump.h"
#include "platform/journal/append_journal.h"
#include "platform/journal/append_journals_held.h"
#include "platform/journal/append_lacking.h"
#include "platform/own_file.h"
#include "platform/private_folder.h"

namespace kl::platform::journal {

AppendTransaction::AppendTransaction(AppendJournal journal)
    : m_journalSpec(std::move(journal)), m_journalHeldElsewhere(!holdJournal(m_journalSpec.path)) {
    if (m_journalHeldElsewhere)
        return;
    LeftToFlush left;
    if (!takeLeftToFlush(m_journalSpec.path, left)) {
        const JournalReplay replay = rollBackInterruptedAppends(m_journalSpec);
        m_unsettled = replay.unsettled;
        m_setAsideNotice = replay.notice;
        // What a dropped group lacks goes to its files ahead of the unit's own lines, while no
        // unit holds them open.
        if (m_unsettled.isEmpty() && m_journalSpec.droppableGroup) {
            if (const QString said = addLacking(m_journalSpec);
                !said.isEmpty() && m_journalSpec.completed)
                m_journalSpec.completed(said);
        }
        return;
    }
    // The journal stands in for the flush of these files: this unit adds to it.
    m_journalSize = m_unitStart = left.journalSize;
    for (HeldFile& held : left.files) {
        File file;
        file.path = held.path;
        file.fd = held.fd;
        file.identity = held.identity;
        file.flushed = false;
        file.carried = std::move(held.unflushed);
        m_files.push_back(std::move(file));
    }
}

AppendTransaction::~AppendTransaction() {
    if (m_finished)
        return;
    rollBack();
    finish();
}

bool AppendTransaction::addToJournal(const QByteArray& lines, QString& failure) {
    // An undo the journal ends in is closed first: what follows it must not join it.
    if (!finishUndo(failure))
        return false;
    const QByteArray added = newJournalStart() + m_notes + lines;
    // Each try takes back what it added.
    bool journalled = false;
    runWhileEventsTurn([&] {
        journalled = triedTwice(
            [&](QString& why) {
                return appendToJournal(m_journalSpec.path, m_journalSize, {added}, why);
            },
            failure);
    });
    if (!journalled) {
        m_failedFile = m_journalSpec.path;
        return false;
    }
    m_journalSize += added.size();
    m_notes.clear();
    return true;
}

QByteArray AppendTransaction::newJournalStart() const {
    return m_journalSize == 0 ? JournalVersionLine : QByteArray();
}

bool AppendTransaction::refuses(const QString& what, QString& failure) const {
    if (m_journalHeldElsewhere)
        failure = QStringLiteral("Cannot %1: another save is under way (%2)")
                      .arg(what, m_journalSpec.path);
    // Whatever this unit journalled would replace the journal that alone holds an earlier
    // save's appends. The file that failed is the one the earlier save could not complete,
    // named once, not the one this unit was asked to write.
    else if (!m_unsettled.isEmpty())
        failure = keptJournalText(m_journalSpec.path, m_unsettled);
    else
        return false;
    return true;
}

bool AppendTransaction::settleWith(const QString& path, QString& failure) {
    if (refuses(QStringLiteral("settle with ") + path, failure))
        return false;
    struct stat state {};
    if (::lstat(QFile::encodeName(path).constData(), &state) != 0) {
        failure = systemFailure(QStringLiteral("read the state of"), path);
        return false;
    }
    const QByteArray line = settleLine(state, path);
    if (!addToJournal(line, failure))
        return false;
    m_settlers += line;
    return true;
}

bool AppendTransaction::holds(const QString& path) const {
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const File& file) { return file.path == path && file.fd >= 0; });
}

bool AppendTransaction::openFile(const QString& path, mode_t newFileMode, FileRole role,
                                 std::size_t& index, QString& failure) {
    for (index = 0; index < m_files.size(); ++index) {
        File& file = m_files[index];
        if (file.path != path || file.fd < 0)
            continue;
        if (file.noted)
            return true;
        struct stat state {};
        // A file an earlier unit left to flush: noted with what it holds now, unless another
        // file took its name meanwhile (it is still flushed when the unit ends).
        if (::lstat(QFile::encodeName(path).constData(), &state) != 0 ||
            state.st_dev != file.identity.device || state.st_ino != file.identity.inode) {
            file.path.clear();
            continue;
        }
        if (::fstat(file.fd, &state) != 0) {
            failure = systemFailure(QStringLiteral("read the state of"), path);
            return false;
        }
        file.role = role;
        m_notes += journalLine(false, state.st_size, file.identity, path, role);
        file.noted = true;
        return true;
    }
    // A file about to be created is journalled, on the disk, before it exists (and at the sync
    // with what it is), so that a crash from here on removes it rather than leave an empty
    // file for the next save to take as begun.
    struct stat state {};
    const bool missing = ::lstat(QFile::encodeName(path).constData(), &state) != 0;
    if (missing && !addToJournal(creationLine(path), failure))
        return false;
    bool created = false;
    int fd = -1;
    if (!triedTwice(
            [&](QString& why) {
                fd = openOwnFileToAppend(path, newFileMode, created, why);
                return fd >= 0;
            },
            failure)) {
        m_failedFile = path;
        return false;
    }
    // The unit holds the file's lock until it ends (the descriptor's close releases it): a
    // reader that takes the file away (the database worker's rename of its queue) finds it in
    // use meanwhile, and so does a program that checks before it reads.
    bool opened = false;
    FileIdentity identity;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = QStringLiteral("Cannot write %1: the file is in use").arg(path);
    else if (::fstat(fd, &state) != 0 || !identityOf(fd, identity))
        failure = systemFailure(QStringLiteral("read the state of"), path);
    else {
        // Until the unit's sync nothing reaches the file, so the note of what it is can wait
        // for that sync: a crash before it finds the created file empty, which the note of
        // its creation is enough to remove.
        m_notes += journalLine(created, state.st_size, identity, path, role);
        opened = true;
    }
    if (opened) {
        File file;
        file.path = path;
        file.fd = fd;
        file.created = created;
        file.identity = identity;
        file.role = role;
        file.noted = true;
        file.folderFlushed = !created;
        m_files.push_back(file);
        index = m_files.size() - 1;
        return true;
    }
    ::close(fd);
    if (created)
        removeFile(path);
    m_failedFile = path;
    return false;
}

bool AppendTransaction::append(const QString& path, QByteArray bytes, QString& failure,
                               FileRole role, mode_t newFileMode) {
    if (refuses(QStringLiteral("write ") + path, failure))
        return false;
    // A group dropped from the unit takes nothing more: its lines wait for a later save.
    if (!m_dropped.empty() && wasDropped(groupOf(path))) {
        return keepForDropped(path, bytes, failure);
    }
    std::size_t index = 0;
    // A file of a droppable group that the system will not give on the second try either leaves
    // the unit with its group, as one whose write it refuses does.
    if (!openFile(path, newFileMode, role, index, failure)) {
        return m_failedFile == path && dropFailedGroup(failure) &&
               keepForDropped(path, bytes, failure);
    }
    struct stat state {};
    if (::fstat(m_files[index].fd, &state) != 0) {
        failure = systemFailure(QStringLiteral("read the size of"), path);
        return false;
    }
    // The file grows by the appends still waiting too.
    off_t sizeBefore = state.st_size;
    for (const Append& earlier : m_appends) {
        if (earlier.file == index && earlier.stage != Stage::Written)
            sizeBefore += off_t(earlier.place.length);
    }
    const JournalledBytes place{-1, sizeBefore, bytes.size(), 0};
    m_appends.push_back({index, place, std::move(bytes), Stage::Buffered});
    return true;
}

bool AppendTransaction::sync(QString& failure) {
    // A write the system refused once is met by a second try, which journals again what did not
    // reach the journal and writes every journalled append again at its noted place, a partial
    // write included: a disk that comes back costs nothing.
    // Refused twice on a file of a droppable group, the unit goes on without that group.
    bool synced = false;
    runWhileEventsTurn([&] {
        for (;;) {
            synced = triedTwice([this](QString& why) { return commitAndWrite(why); }, failure);
            if (synced || !dropFailedGroup(failure))
                return;
            failure.clear();
        }
    });
    return synced;
}

bool AppendTransaction::commitAndWrite(QString& failure) {
    // A created file the replay is to complete must still be there after a power cut.
    for (File& file : m_files) {
        if (file.fd < 0 || file.folderFlushed)
            continue;
        if (!syncFolder(QFileInfo(file.path).absolutePath())) {
            failure = systemFailure(QStringLiteral("flush the folder of"), file.path);
            m_failedFile = file.path;
            return false;
        }
        file.folderFlushed = true;
    }
    return journalBuffered(failure) && writeJournalled(failure);
}

bool AppendTransaction::writeJournalled(QString& failure) {
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        if (!writeJournalledTo(index, failure))
            return false;
    }
    return true;
}

bool AppendTransaction::writeJournalledTo(std::size_t fileIndex, QString& failure) {
    File& file = m_files[fileIndex];
    for (Append& append : m_appends) {
        if (append.file != fileIndex || append.stage != Stage::Journalled)
            continue;
        // A write that failed part-way before is begun again from where the append begins.
        struct stat state {};
        if (::fstat(file.fd, &state) != 0 ||
            (state.st_size > append.place.fileOffset &&
             ::ftruncate(file.fd, append.place.fileOffset) != 0) ||
            !writeAll(file.fd, append.bytes)) {
            failure = systemFailure(QStringLiteral("write"), file.path);
            m_failedFile = file.path;
            return false;
        }
        append.stage = Stage::Written;
        // From here on the journal holds them for a second write: a run of saves keeps no copy.
        append.bytes = {};
        file.flushed = false;
    }
    return true;
}

bool AppendTransaction::journalBuffered(QString& failure) {
    const auto buffered = [](const Append& append) {
        return append.stage == Stage::Buffered;
    };
    if (std::none_of(m_appends.begin(), m_appends.end(), buffered))
        return true;
    if (!finishUndo(failure))
        return false;
    // An append at a time, its bytes written from where they wait, not copied; only the commit
    // line is flushed, and a crash before it leaves records the replay rolls back.
    const qint64 recordStart = m_journalSize;
    QByteArray notes = newJournalStart() + m_notes;
    bool journalled = true;
    for (Append& append : m_appends) {
        if (!buffered(append))
            continue;
        const File& file = m_files[append.file];
        const AppendRecord record(append.place.fileOffset, file.identity.device,
                                  file.identity.inode, file.path, append.bytes);
        journalled =
            appendToJournal(m_journalSpec.path, m_journalSize,
                            {notes, record.header, record.bytes, record.End}, failure, false);
        if (!journalled)
            break;
        append.place.recordStart = m_journalSize + notes.size();
        append.place.crc = record.crc;
        m_journalSize += notes.size() + record.size();
        notes.clear();
    }
    if (journalled &&
        appendToJournal(m_journalSpec.path, m_journalSize, {JournalCommitLine}, failure)) {
        m_journalSize += JournalCommitLine.size();
        m_notes.clear();
        for (Append& append : m_appends) {
            if (buffered(append))
                append.stage = Stage::Journalled;
        }
        return true;
    }
    cutJournal(m_journalSpec.path, recordStart);
    m_journalSize = recordStart;
    m_failedFile = m_journalSpec.path;
    return false;
}

void AppendTransaction::keepOnCrash() {
    QString failure;
    if (m_journalSize == 0 || !finishUndo(failure) || !putFilesOnDisk(failure))
        return;
    removeJournal(m_journalSpec.path);
    m_journalSize = m_unitStart = 0;
    // On the disk, they need no journal: none holds them any more.
    for (Append& append : m_appends) {
        if (append.stage == Stage::Written)
            append.place.recordStart = -1;
    }
}

void AppendTransaction::settleBuffered() {
    const auto buffered = std::find_if(m_appends.begin(), m_appends.end(),
                                       [](const Append& a) { return a.stage != Stage::Written; });
    if (buffered == m_appends.end())
        return;
    const std::size_t first = std::size_t(buffered - m_appends.begin());
    QString failure;
    if (!sync(failure))
        rollBack(first);
}

bool AppendTransaction::finish(QString& failure) {
    if (m_finished)
        return true;
    settleBuffered();
    // The files must be on the disk before the journal goes, since until then it alone holds
    // their appends durably (a device may have forgotten them already); a file that cannot be
    // flushed keeps the journal, which the next unit or start replays. Its removal is made
    // durable too, so no later reader finds a consumed file completed again.
    // Appends journalled but not written (a roll-back that could not replace the journal left
    // them the unit's) are written first; an undo the journal ends in is finished.
    QString unflushed;
    const bool flushed =
        finishUndo(unflushed) && writeJournalled(unflushed) && putFilesOnDisk(unflushed);
    for (File& file : m_files) {
        if (file.fd >= 0)
            ::close(file.fd);
        file.fd = -1;
    }
    if (m_journalSize > 0 && flushed)
        removeJournal(m_journalSpec.path);
    if (!m_journalHeldElsewhere)
        releaseJournal(m_journalSpec.path);
    m_finished = true;
    if (flushed)
        unflushed = m_unsettled;
    if (!unflushed.isEmpty())
        failure = keptJournalText(m_journalSpec.path, unflushed);
    return unflushed.isEmpty();
}

HeldFile AppendTransaction::leftToFlush(std::size_t index) {
    File& file = m_files[index];
    HeldFile held{file.path, file.fd, file.identity, std::move(file.carried)};
    for (const Append& append : m_appends) {
        if (append.file == index && append.stage == Stage::Written)
            held.unflushed.push_back(append.place);
    }
    return held;
}

void AppendTransaction::finishLeavingFlush() {
    // A journal this long would make the replay after a crash long, and hold much in memory.
    constexpr qint64 LongestJournalLeft = 16 * 1024 * 1024;
    if (m_finished)
        return;
    settleBuffered();
    const bool pagesLost = std::any_of(m_files.begin(), m_files.end(), [](const File& file) {
        return !file.flushRefusal.isEmpty();
    });
    const bool unwritten = std::any_of(m_appends.begin(), m_appends.end(),
                                       [](const Append& a) { return a.stage != Stage::Written; });
    if (m_journalHeldElsewhere || m_journalSize == 0 || m_journalSize > LongestJournalLeft ||
        pagesLost || unwritten || !m_undoLeft.empty()) {
        finish();
        return;
    }
    LeftToFlush left;
    left.journalSize = m_journalSize;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        File& file = m_files[index];
        if (file.fd < 0)
            continue;
        if (file.flushed)
            ::close(file.fd);
        else
            left.files.push_back(leftToFlush(index));
        file.fd = -1;
    }
    leaveToFlush(m_journalSpec.path, std::move(left));
    releaseJournal(m_journalSpec.path);
    m_finished = true;
}

} // namespace kl::platform::journal
