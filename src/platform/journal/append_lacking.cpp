#include "platform/journal/append_lacking.h"

#include <chrono>
#include <map>
#include <mutex>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/journal/append_journal.h"
#include "platform/journal/append_journal_reading.h"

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

} // namespace

QString lackingPath(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    return journal.dir().filePath(journal.completeBaseName() +
                                  QStringLiteral("-archive-copies.waiting"));
}

qint64 keepLacking(const QString& journalPath, const std::vector<LinesFor>& lines,
                   QString& failure) {
    const QString path = lackingPath(journalPath);
    dueForATry(path);
    const qint64 before = sizeOf(path);
    QByteArray records = before == 0 ? JournalVersionLine : QByteArray();
    for (const auto& [file, bytes] : lines)
        records += AppendRecord(0, 0, 0, file, bytes).text();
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
    if (!dueForATry(path) || (!QFileInfo::exists(path) && !QFileInfo::exists(adding)))
        return {};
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
    const OwnJournal own = readOwnJournal(path);
    const ReadJournal read = readJournal(own.bytes);
    // Lines that cannot all be read are left for the user as they are, never let go in part.
    const QString unread = !own.untrusted.isEmpty()    ? own.untrusted
                           : !own.unreadable.isEmpty() ? own.unreadable
                                                       : read.damage;
    if (!unread.isEmpty()) {
        unit.finish();
        return QStringLiteral("Archive copies of earlier saves wait in %1, which cannot be read "
                              "whole (%2): add the lines it holds for each file to that file by "
                              "hand, then delete it")
            .arg(path, unread);
    }
    std::vector<LinesFor> lines;
    for (const JournalPart& part : read.parts) {
        for (const Appended& appended : part.appends) {
            if (part.committed)
                lines.emplace_back(appended.file.path, appended.bytes);
        }
    }
    if (!own.read || lines.empty()) {
        unit.finish();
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
        return QStringLiteral("Archive copies of earlier saves wait in %1 (%2) until the folder "
                              "takes writes again, when a save adds them: %3")
            .arg(path, lackedText(lines), failure);
    }
    if (!unit.finish(failure))
        return QStringLiteral("Archive copies of earlier saves wait in %1 (%2) until the folder "
                              "takes writes again, when a save adds them: %3")
            .arg(adding, lackedText(lines), failure);
    return QStringLiteral("Added to their archive files the copies of earlier saves that waited "
                          "in %1 (%2 no more)")
        .arg(path, lackedText(lines));
}

} // namespace kl::platform::journal
