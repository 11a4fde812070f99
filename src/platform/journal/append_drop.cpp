// How a group of files leaves a unit (see AppendTransaction): one whose file the system refused
// twice, in an append, a sync or at the unit's end, or that takes no file at all (leaveOut). Its
// lines wait first (append_lacking.h), then the journal lets them go, through the undo
// (append_undo.cpp) or, at the end, a journal without them.
#include <algorithm>
#include <map>

#include <unistd.h>

#include <QFile>

#include "platform/journal/append_journal.h"
#include "platform/journal/append_journal_reading.h"
#include "platform/journal/append_lacking.h"
#include "platform/journal/append_transaction.h"

namespace kl::platform::journal {

// The wording adds a note on appends that could not be read back only when `unread` is nonzero;
// with unread 2 it ends in "; 2 more append(s) …".
QString AppendTransaction::DroppedGroup::text() const {
    const QString unreadText =
        unread == 0 ? QString()
                    : QStringLiteral("; %1 more append(s) of the save for it could not be read "
                                     "back from the save journal, which no save adds: compare "
                                     "its archive files with the payroll files")
                          .arg(unread);
    return keptText() + unreadText;
}

// `keptIn` is set only when some lines were kept in the lacking file. An empty `keptIn` therefore
// means nothing waits for a later save.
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

// An empty group never counts as dropped, so a file that belongs to no group cannot match a
// dropped group's entry.
bool AppendTransaction::wasDropped(const QString& group) const {
    return !group.isEmpty() &&
           std::any_of(m_dropped.begin(), m_dropped.end(),
                       [&](const DroppedGroup& dropped) { return dropped.group == group; });
}

// A group is dropped at most once. Returning false for an empty or already dropped group keeps
// `m_dropped` free of duplicates.
bool AppendTransaction::dropFailedGroup(const QString& failure) {
    const QString group = groupOf(m_failedFile);
    if (group.isEmpty() || wasDropped(group))
        return false;
    // Appends are chosen by the group of their file, so every file of the failed file's group
    // leaves together, not just the failed one.
    const auto inGroup = [&](std::size_t index) {
        return groupOf(m_files[m_appends[index].file].path) == group;
    };
    qsizetype unread = 0;
    const std::vector<PlacedLines> lines = bytesOf(inGroup, unread);
    // The group's lines are kept in the lacking file before the undo runs. If the undo fails,
    // `dropKeeping` takes them back.
    return dropKeeping(group, failure, lines, unread, [&] {
        QString why;
        return undo(inGroup, why);
    });
}

// A path without a group cannot be left out. When its group is not dropped yet, it is dropped
// first through the failed-file path, which also sets `m_failedFile`.
bool AppendTransaction::leaveOut(const QString& path, QByteArray bytes, const QString& failure) {
    if (groupOf(path).isEmpty())
        return false;
    if (!wasDropped(groupOf(path))) {
        m_failedFile = path;
        if (!dropFailedGroup(failure))
            return false;
    }
    QString unkept;
    // `keepForDropped` needs the group's entry in `m_dropped`, which the step above ensures. Empty
    // bytes leave nothing to keep.
    return bytes.isEmpty() || keepForDropped(path, bytes, unkept);
}

// `dropJournalled` runs only after the lines are safe in the lacking file. The group is recorded
// only when both steps succeed.
bool AppendTransaction::dropKeeping(const QString& group, const QString& failure,
                                    const std::vector<PlacedLines>& lines, qsizetype unread,
                                    const std::function<bool()>& dropJournalled) {
    DroppedGroup dropped;
    dropped.group = group;
    dropped.failure = failure;
    dropped.unread = unread;
    // Lines are counted by their line ends: "a\nb\n" and "c\n" give 3.
    for (const PlacedLines& placed : lines)
        dropped.lines += placed.bytes.count('\n');
    QString unkept;
    if (!lines.empty()) {
        dropped.keptFrom = keepLacking(m_journalSpec.path, lines, unkept);
        // `keepLacking` answers a negative value on failure. Otherwise it answers the lacking
        // file's offset before the new lines, which is what `takeBackLacking` cuts back to.
        if (dropped.keptFrom < 0)
            return false;
        dropped.keptIn = lackingPath(m_journalSpec.path);
    }
    // When the journal step fails, the kept lines are taken back. They still stand in the journal,
    // so keeping them too would have a later save add them twice.
    if (!dropJournalled()) {
        if (dropped.keptFrom >= 0)
            takeBackLacking(m_journalSpec.path, dropped.keptFrom);
        return false;
    }
    m_dropped.push_back(dropped);
    return true;
}

// The caller must have dropped the group already. `dropped` is dereferenced without a check.
bool AppendTransaction::keepForDropped(const QString& path, const QByteArray& bytes,
                                       QString& failure) {
    const QString group = groupOf(path);
    const auto dropped = std::find_if(m_dropped.begin(), m_dropped.end(),
                                      [&](const DroppedGroup& d) { return d.group == group; });
    const qint64 before = keepLacking(m_journalSpec.path, {{path, bytes}}, failure);
    if (before < 0)
        return false;
    dropped->lines += bytes.count('\n');
    // Only the first keep records where the group's lines start, so a later take-back removes them
    // all.
    if (dropped->keptFrom < 0) {
        dropped->keptFrom = before;
        dropped->keptIn = lackingPath(m_journalSpec.path);
    }
    return true;
}

// An append still in memory gives its bytes as they are. For a `Written` one, the bytes read back
// from the journal at its place are added to them. One that cannot be read back is counted in
// `unread` and left out.
std::vector<PlacedLines>
AppendTransaction::bytesOf(const std::function<bool(std::size_t index)>& counted,
                           qsizetype& unread) const {
    std::vector<PlacedLines> lines;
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
        lines.push_back({file.path, std::move(bytes), file.identity, append.place.fileOffset});
    }
    if (journalFd >= 0)
        ::close(journalFd);
    return lines;
}

// The earlier undo must finish first, so the journal read below is the one this drop rewrites.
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
    // Only the journal of exactly `m_journalSize` bytes, read without damage, is rewritten. A
    // shorter read or a damaged part makes the drop fail.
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
    std::vector<PlacedLines> lines;
    QByteArray kept;
    qsizetype from = 0;
    qint64 droppedBeforeUnit = 0;
    for (const JournalPart& part : read.parts) {
        for (const Appended& appended : part.appends) {
            if (groupOf(appended.file.path) != group)
                continue;
            // A file's first record sets its identity. `std::min` then keeps the smallest size
            // noted, which is the size before the group's first append to it.
            const auto [at, added] = files.try_emplace(
                appended.file.path, Dropping{appended.file.identity, appended.file.size, false});
            at->second.size = std::min(at->second.size, appended.file.size);
            lines.push_back(
                {appended.file.path, appended.bytes, appended.file.identity, appended.file.size});
            // Each slice runs from the end of the last cut record to the start of this one, so
            // `kept` is the journal without the group's records.
            kept += QByteArrayView(journal).sliced(from, appended.recordStart - from);
            from = appended.recordEnd;
            // Bytes cut before the unit's start shift that start back. Cutting a 10-byte record
            // that ends before offset 500 moves `m_unitStart` to 490.
            if (appended.recordEnd <= m_unitStart)
                droppedBeforeUnit += appended.recordEnd - appended.recordStart;
        }
    }
    for (const JournalPart& part : read.parts) {
        for (const Noted& noted : part.files) {
            // A file counts as created only when the note names the same inode, so a file since
            // replaced at that path is cut back rather than removed.
            if (const auto at = files.find(noted.path);
                at != files.end() && noted.created &&
                noted.identity.inode == at->second.identity.inode)
                at->second.created = true;
        }
    }
    kept += QByteArrayView(journal).sliced(from);
    // Each dropped file gets an undo line, so the rewritten journal ends in the cuts that bring
    // the files back.
    if (!files.empty())
        kept += JournalUndoLine;
    for (const auto& [path, dropping] : files)
        kept += journalLine(dropping.created, dropping.size, dropping.identity, path);
    if (!dropKeeping(group, failure, lines, 0, [&] { return putJournal(kept, why); }))
        return false;
    m_unitStart -= droppedBeforeUnit;
    // The group's files leave the unit; the cuts are the undo the journal ends in now.
    for (const auto& [path, dropping] : files) {
        auto file = std::find_if(m_files.begin(), m_files.end(),
                                 [&](const File& f) { return f.path == path; });
        // A dropped file from an earlier unit may be missing from `m_files`. It is added so that
        // `m_undoLeft` can point at it by index.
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
        // Only the group's appends are erased, and no entry leaves `m_files`. The indices stored
        // in the remaining appends and in `m_undoLeft` therefore stay valid.
        std::erase_if(m_appends, [other](const Append& append) { return append.file == other; });
    }
    relocateJournalled(kept);
    finishUndo(why);
    return true;
}

} // namespace kl::platform::journal
