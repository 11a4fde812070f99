#include "platform/journal/append_lacking.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/journal/append_journal.h"
#include "platform/journal/append_journal_reading.h"
#include "platform/wildcard.h"

namespace kl::platform::journal {

namespace {

// The journal of the unit that adds what waits to its files.
QString addingPath(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    return journal.dir().filePath(journal.completeBaseName() +
                                  QStringLiteral("-adding-archive-copies.journal"));
}

// When this process last tried to add the lines waiting at each path, or kept more there.
std::mutex triesLock;
std::map<QString, std::chrono::steady_clock::time_point> lastTries;

// Notes a try at `path` now; true when none was made in the last minute: a folder that refused
// a save a moment ago is not asked again at once, and one mended later is, at a later save of a
// program that runs on.
bool dueForATry(const QString& path) {
    constexpr auto Pause = std::chrono::minutes(1);
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard held(triesLock);
    const auto [last, first] = lastTries.try_emplace(path, now);
    if (first)
        return true;
    const bool due = now - last->second >= Pause;
    last->second = now;
    return due;
}

qint64 sizeOf(const QString& path) {
    struct stat state {};
    return ::lstat(QFile::encodeName(path).constData(), &state) == 0 ? qint64(state.st_size) : 0;
}

// "<folder> lacks <n> line(s)" for each folder of `lines`.
QString lackedText(const std::vector<LinesFor>& lines) {
    std::map<QString, qsizetype> byFolder;
    for (const auto& [path, bytes] : lines)
        byFolder[QFileInfo(path).absolutePath()] += bytes.count('\n');
    QStringList said;
    for (const auto& [folder, count] : byFolder)
        said << QStringLiteral("%1 lacks %2 line(s)").arg(folder).arg(count);
    return said.join(QStringLiteral(", "));
}

// Why the waiting file read as `own` and `read` does not hold what the saves kept in it whole:
// each save wrote its part whole, committed and put on the disk at once, so a file that is empty,
// lacks its first line, ends in a part without its commit, or holds damage was cut or damaged
// since, and lines may be missing. Empty when it is whole.
QString damageOf(const OwnJournal& own, const ReadJournal& read) {
    if (own.bytes.isEmpty())
        return QStringLiteral("it is empty");
    if (!read.damage.isEmpty())
        return read.damage;
    if (!read.marksUndos)
        return QStringLiteral("its first line is gone");
    // The reading begins a part after every commit line: one that holds nothing is none.
    const bool allCommitted =
        std::all_of(read.parts.begin(), read.parts.end(), [](const JournalPart& part) {
            return part.committed || (part.appends.empty() && part.files.empty() &&
                                      part.settlers.empty() && !part.appending);
        });
    if (!allCommitted || !own.bytes.endsWith(JournalCommitLine))
        return QStringLiteral("it is cut short, its last lines gone");
    return {};
}

// The lines each file's part of `read` holds, committed or not, as far as they could be read.
std::vector<LinesFor> linesOf(const ReadJournal& read) {
    std::vector<LinesFor> lines;
    std::vector<JournalPart> parts = read.parts;
    parts.push_back(read.damagedPart);
    for (const JournalPart& part : parts) {
        for (const Appended& appended : part.appends)
            lines.emplace_back(appended.file.path, appended.bytes);
    }
    return lines;
}

// What a waiting file that is not whole asks of the user, said in every run while it stands.
QString damagedWaitingText(const QString& path, const QString& damage,
                           const std::vector<LinesFor>& readable) {
    const QString lacked = lackedText(readable);
    return QStringLiteral("The archive copies of earlier saves that waited in %1 cannot all be "
                          "read (%2): the archive folders may lack lines of those saves%3, which "
                          "the payroll files hold. No save adds them: compare each archive file "
                          "it names with the payroll lines of its day, add to it only the lines "
                          "it lacks, then delete %1")
        .arg(path, damage,
             lacked.isEmpty() ? QString()
                              : QStringLiteral(" (as far as it can be read, %1)").arg(lacked));
}

// Where a damaged waiting file is put aside, so that the saves after it keep their lines anew.
QString damagedPattern(const QString& journalPath) {
    return QFileInfo(lackingPath(journalPath)).completeBaseName() +
           QStringLiteral("-not-replayed-*.journal");
}

// The words for every waiting file put aside as damaged, read anew each run.
QStringList damagedWaitingWords(const QString& journalPath) {
    const QDir folder = QFileInfo(journalPath).dir();
    QStringList said;
    for (const QString& name : filesMatching(folder, damagedPattern(journalPath))) {
        const QString path = folder.filePath(name);
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const ReadJournal read = readJournal(bytes);
        OwnJournal own;
        own.bytes = bytes;
        said << damagedWaitingText(path, damageOf(own, read), linesOf(read));
    }
    return said;
}

// True when the file the waiting lines of `appended` were meant for is still that file and holds
// them at their place already: the journal of the save that kept them was completed since (a kill
// between their keeping and their drop from it). Lines an earlier version kept name no place.
bool holdsAlready(const Appended& appended) {
    if (appended.file.identity.inode == 0)
        return false;
    const int fd = openToRead(appended.file.path);
    if (fd < 0)
        return false;
    struct stat state {};
    QByteArray held(appended.bytes.size(), Qt::Uninitialized);
    const bool holds =
        ::fstat(fd, &state) == 0 && state.st_dev == appended.file.identity.device &&
        state.st_ino == appended.file.identity.inode &&
        ::pread(fd, held.data(), size_t(held.size()), appended.file.size) == held.size() &&
        held == appended.bytes;
    ::close(fd);
    return holds;
}

// "... wait in <path> (<folder> lacks <n> line(s)) until ...".
QString stillWaitingText(const QString& path, const std::vector<LinesFor>& lines,
                         const QString& why) {
    return QStringLiteral("Archive copies of earlier saves wait in %1 (%2) until the folder takes "
                          "writes again, when a save adds them%3")
        .arg(path, lackedText(lines), why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

// Adds the whole waiting file at `path` to its files as a unit journalled at `adding`, or says
// what still waits.
QString addWhatWaits(const AppendJournal& journal, const QString& path, const QString& adding) {
    const bool due = dueForATry(path);
    if (!QFileInfo::exists(path) && !QFileInfo::exists(adding))
        return {};
    std::vector<LinesFor> lines;
    if (QFileInfo::exists(path)) {
        const ReadJournal read = readJournal(readOwnJournal(path).bytes);
        for (const JournalPart& part : read.parts) {
            for (const Appended& appended : part.appends) {
                if (!holdsAlready(appended))
                    lines.emplace_back(appended.file.path, appended.bytes);
            }
        }
    }
    // A folder that refused a save a moment ago is not asked again at once; what waits is said.
    if (!due)
        return lines.empty() ? QString() : stillWaitingText(path, lines, {});
    // A unit of its own, which its constructor replays first when a crash or a refused flush
    // left the last one's journal.
    AppendTransaction unit({adding, journal.writesTo, journal.leftAlone, journal.completed});
    QString failure;
    if (unit.changesNothing()) {
        unit.finish(failure);
        return QStringLiteral("Archive copies of earlier saves wait in %1 until the folder takes "
                              "writes again, when a save adds them: %2")
            .arg(adding, failure);
    }
    if (lines.empty()) {
        unit.finish();
        removeFile(path);
        return {};
    }
    // The unit takes effect when what waits goes: a crash before leaves every line waiting.
    bool added = unit.settleWith(path, failure);
    for (auto line = lines.begin(); added && line != lines.end(); ++line)
        added = unit.append(line->first, line->second, failure, FileRole::Archive);
    added = added && unit.sync(failure);
    if (added) {
        removeFile(path);
        if (QFileInfo::exists(path)) {
            failure = systemFailure(QStringLiteral("remove"), path);
            added = false;
        }
    }
    if (!added) {
        unit.rollBack();
        unit.finish();
        return stillWaitingText(path, lines, failure);
    }
    if (!unit.finish(failure))
        return stillWaitingText(adding, lines, failure);
    return QStringLiteral("Added to their archive files the copies of earlier saves that waited "
                          "in %1 (%2 no more)")
        .arg(path, lackedText(lines));
}

} // namespace

QString lackingPath(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    return journal.dir().filePath(journal.completeBaseName() +
                                  QStringLiteral("-archive-copies.waiting"));
}

qint64 keepLacking(const QString& journalPath, const std::vector<PlacedLines>& lines,
                   QString& failure) {
    const QString path = lackingPath(journalPath);
    dueForATry(path);
    const qint64 before = sizeOf(path);
    QByteArray records = before == 0 ? JournalVersionLine : QByteArray();
    for (const PlacedLines& placed : lines)
        records += AppendRecord(placed.offset, placed.identity.device, placed.identity.inode,
                                placed.path, placed.bytes)
                       .text();
    records += JournalCommitLine;
    const bool kept = triedTwice(
        [&](QString& why) { return appendToJournal(path, before, {records}, why); }, failure);
    return kept ? before : -1;
}

void takeBackLacking(const QString& journalPath, qint64 size) {
    cutJournal(lackingPath(journalPath), size);
}

QString addLacking(const AppendJournal& journal) {
    const QString path = lackingPath(journal.path);
    const QString adding = addingPath(journal.path);
    QStringList said = damagedWaitingWords(journal.path);
    if (QFileInfo::exists(path)) {
        const OwnJournal own = readOwnJournal(path);
        const ReadJournal read = readJournal(own.bytes);
        // Lines that cannot all be read are left for the user as they are, never let go in part.
        const QString unread = !own.untrusted.isEmpty() ? own.untrusted : own.unreadable;
        if (!unread.isEmpty()) {
            said << QStringLiteral("Archive copies of earlier saves wait in %1, which cannot be "
                                   "read (%2): add the lines it holds for each file to that file "
                                   "by hand, then delete it")
                        .arg(path, unread);
            return said.join(QStringLiteral("\n"));
        }
        // Put aside, a damaged file is said in every run, and the saves after it keep what their
        // folders lack in a file of their own.
        if (const QString damage = damageOf(own, read); !damage.isEmpty()) {
            const QString aside = setAsideJournal(path);
            said << damagedWaitingText(aside.isEmpty() ? path : aside, damage, linesOf(read));
            return said.join(QStringLiteral("\n"));
        }
    }
    if (const QString added = addWhatWaits(journal, path, adding); !added.isEmpty())
        said << added;
    return said.join(QStringLiteral("\n"));
}

} // namespace kl::platform::journal
