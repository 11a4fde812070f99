// What a replay says of a journal it could not complete or replay whole: the words, and the
// lines of each file it gives the user beside the journal for the way out.
#include "platform/journal/append_replay_words.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/journal/append_journal.h"

namespace kl::platform::journal {

namespace {

constexpr QLatin1StringView KeptJournalLead(": the save journal ");
constexpr QLatin1StringView
    KeptJournalEnd(" keeps what the file lacks on the disk for the next save or start to complete");

// The bytes the journal's committed appends hold for `path`, in their order: the lines as the
// file would hold them.
QByteArray committedBytes(const ReadJournal& read, const QString& path) {
    QByteArray bytes;
    for (const JournalPart& part : read.parts) {
        for (const Appended& appended : part.appends) {
            if (part.committed && appended.file.path == path)
                bytes += appended.bytes;
        }
    }
    return bytes;
}

// Where the lines a journal holds for a file named `fileName` are given to the user:
// "<journal name>-lines-for-<file name>" beside the journal.
QString linesFilePath(const QString& journalPath, const QString& fileName) {
    const QFileInfo journal(journalPath);
    return journal.dir().filePath(journal.completeBaseName() + QStringLiteral("-lines-for-") +
                                  fileName);
}

// What `file` is to the site: as its note says, else as its writer knows it.
FileRole roleOf(const AppendJournal& journal, const Noted& file) {
    if (file.role != FileRole::Unnoted)
        return file.role;
    return journal.roleOf ? journal.roleOf(file.path) : FileRole::Payroll;
}

// Whether the lines of a file of `role` are given to the user: those of an archive copy or a
// pending record are the program's own, which no one adds anywhere.
bool givesLines(FileRole role) {
    return role != FileRole::Archive && role != FileRole::PendingRecord;
}

// What the user does with lines given for the file at `path` of `role`, which `noted` ("the
// file taken away") may hold some or all of already. A reject file's lines are clockings kept
// out of the payroll with their reason, never payroll lines as they stand, and a copy a clock
// listed twice is in the payroll already.
QString addingText(FileRole role, const QString& path, const QString& noted) {
    switch (role) {
    case FileRole::Reject:
        return QStringLiteral(
                   "%1 may hold some or all of them already: compare them with it and add those "
                   "it lacks by hand to %2, none to a payroll file as they stand: each is a "
                   "clocking a download kept out of the payroll, with its reason. See to them "
                   "there as to every line of the reject file: correct each and add it to the "
                   "payroll by hand, but none whose reason ends \"alike in every field\", which "
                   "is a copy of a clocking the payroll holds already")
            .arg(noted, path);
    case FileRole::Other:
        return QStringLiteral("%1 may hold some or all of them already: compare them with it and "
                              "add those it lacks by hand to %2, none to a payroll file")
            .arg(noted, path);
    case FileRole::Queue:
        return QStringLiteral(
                   "%1 may hold some or all of them already, and the database it feeds may have "
                   "loaded them from it: compare them with the clockings that database holds and "
                   "put back in the queue file %2 only those it lacks, none to a payroll file; "
                   "this program loads the queue file's lines into the database")
            .arg(noted, path);
    default:
        return QStringLiteral("%1 may hold some or all of them already: compare them with it, or "
                              "with what the payroll took from it, and add those it lacks by "
                              "hand to the payroll")
            .arg(noted);
    }
}

// Why the lines of a file of `role` (archive copy, pending record) go nowhere.
QString ownFileText(FileRole role) {
    return role == FileRole::Archive
               ? QStringLiteral("an archive copy, not a payroll file: add none of its lines to a "
                                "payroll file, which holds them")
               : QStringLiteral("this program's own record of what it saved, not a payroll "
                                "file: add none of its lines to a payroll file");
}

// Gives the lines `read` holds for `file` in the lines file named for `fileName` beside the
// journal at `journalPath`: what the user is told of `lines` ("those lines", say), which the
// file `noted` may hold some of already.
QString givenLinesText(const QString& journalPath, const ReadJournal& read, const Noted& file,
                       const QString& fileName, FileRole role, const QString& lines,
                       const QString& noted) {
    const QString linesFile = linesFilePath(journalPath, fileName);
    QString notWritten;
    if (!replacePrivateFileAtomically(linesFile, committedBytes(read, file.path), notWritten))
        return QStringLiteral("%1 follow each line naming the file in %2 (%3); %4")
            .arg(lines, journalPath, notWritten, addingText(role, file.path, noted));
    return QStringLiteral("%1 holds %2, as the file would hold them; %3")
        .arg(linesFile, lines, addingText(role, file.path, noted));
}

// `name`, or when a lines file of `given` has it (two files of one name in two folders),
// `name` with a number; noted in `given`.
QString distinctName(const QString& name, QStringList& given) {
    QString distinct = name;
    for (int copy = 2; given.contains(distinct); ++copy)
        distinct = QStringLiteral("%1-%2").arg(name).arg(copy);
    given << distinct;
    return distinct;
}

// "the lines file and " or "the lines files and " before the journal to delete, for the lines
// files of `given`; nothing for none.
QString linesFilesText(const QStringList& given) {
    if (given.isEmpty())
        return {};
    return given.size() == 1 ? QStringLiteral("the lines file and ")
                             : QStringLiteral("the lines files and ");
}

// `text` as a sentence begins.
QString sentence(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

JournalReplay setAside(const AppendJournal& journal, const ReadJournal& read,
                       const std::vector<UnwrittenFile>& unwritable, const QStringList& cutOff) {
    QStringList held;
    if (!read.damage.isEmpty())
        held << read.damage;
    held << cutOff;
    for (const UnwrittenFile& left : unwritable)
        held << QStringLiteral("%1 lines for %2, which %3")
                    .arg(committedBytes(read, left.file.path).count('\n'))
                    .arg(left.file.path, left.why);
    const QString aside = setAsideJournal(journal.path);
    if (aside.isEmpty())
        return {systemFailure(QStringLiteral("set aside the save journal"), journal.path),
                QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It "
                               "could not be set aside, so saves wait for it")
                    .arg(journal.path, held.join(QStringLiteral("; ")))};
    QStringList givenNames;
    QStringList wayOut;
    for (const UnwrittenFile& left : unwritable) {
        const FileRole role = roleOf(journal, left.file);
        if (!givesLines(role)) {
            wayOut << QStringLiteral("%1 is %2").arg(left.file.path, ownFileText(role));
            continue;
        }
        wayOut << givenLinesText(aside, read, left.file,
                                 distinctName(QFileInfo(left.file.path).fileName(), givenNames),
                                 role, QStringLiteral("the lines for %1").arg(left.file.path),
                                 QStringLiteral("the file the journal noted"));
    }
    if (!read.damage.isEmpty())
        wayOut << QStringLiteral(
            "what follows the damage could not be read: compare the lines it holds there for "
            "each payroll file (after the line that names the file) with the file, or with what "
            "the payroll took from it, and add those it lacks by hand");
    if (!cutOff.isEmpty())
        wayOut << QStringLiteral(
            "a save whose commit line is gone is in its files, where it was left: compare the "
            "lines it holds for each payroll file (after the line that names the file) with the "
            "file, or with what the payroll took from it, and add those it lacks by hand");
    return {{},
            QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It was "
                           "set aside as %3, which keeps every line it held, and saves go on. %4. "
                           "Then delete %5%3")
                .arg(journal.path, held.join(QStringLiteral("; ")), aside,
                     sentence(wayOut.join(QStringLiteral("; "))), linesFilesText(givenNames))};
}

void addOnce(std::vector<UnwrittenFile>& files, const Noted& file, const QString& why) {
    if (std::none_of(files.begin(), files.end(),
                     [&](const UnwrittenFile& earlier) { return earlier.file.path == file.path; }))
        files.push_back({file, why});
}

void removeLinesFiles(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    QDir folder = journal.dir();
    for (const QString& name : folder.entryList(
             {journal.completeBaseName() + QStringLiteral("-lines-for-*")}, QDir::Files))
        folder.remove(name);
}

QString heldText(const AppendJournal& journal, const ReadJournal& read,
                 const std::vector<UnwrittenFile>& waiting) {
    // Those an earlier replay gave may be for a file complete now.
    removeLinesFiles(journal.path);
    const QString kept = journal.path + QStringLiteral(".kept");
    const UnwrittenFile& first = waiting.front();
    const auto lineCount = [&](const UnwrittenFile& file) {
        return committedBytes(read, file.file.path).count('\n');
    };
    QStringList others;
    for (auto other = waiting.begin() + 1; other != waiting.end(); ++other)
        others << QStringLiteral("%1 lines for %2 (%3)")
                      .arg(lineCount(*other))
                      .arg(other->file.path, other->why);
    const QString waits =
        others.isEmpty()
            ? QStringLiteral("%1 (%2 lines of a save wait for it in the save journal, and so do "
                             "the saves after it: once this program can write the file again, "
                             "with its folder mounted, its permissions and flags letting this "
                             "program's user write it, the next run completes it. If the file is "
                             "gone for good, let the journal go by hand: rename it, so that no "
                             "start replays it (mv \"%3\" \"%4\")")
                  .arg(first.why, QString::number(lineCount(first)), journal.path, kept)
            : QStringLiteral("%1 (%2 lines of a save wait for it in the save journal, as do %3, "
                             "and so do the saves after them: once this program can write those "
                             "files again, with their folders mounted, their permissions and "
                             "flags letting this program's user write them, the next run "
                             "completes them. If they are all gone for good, let the journal go "
                             "by hand: rename it, so that no start replays it (mv \"%4\" \"%5\"); "
                             "while one is only away, let the journal wait for it")
                  .arg(first.why, QString::number(lineCount(first)),
                       others.join(QStringLiteral(", ")), journal.path, kept);
    QStringList givenNames;
    QStringList wayOut;
    for (const UnwrittenFile& file : waiting) {
        const FileRole role = roleOf(journal, file.file);
        if (!givesLines(role)) {
            wayOut << (others.isEmpty()
                           ? QStringLiteral("the file is %1").arg(ownFileText(role))
                           : QStringLiteral("%1 is %2").arg(file.file.path, ownFileText(role)));
            continue;
        }
        wayOut << givenLinesText(
            journal.path, read, file.file,
            distinctName(QFileInfo(file.file.path).fileName(), givenNames), role,
            others.isEmpty() ? QStringLiteral("those lines")
                             : QStringLiteral("the lines for %1").arg(file.file.path),
            QStringLiteral("the file taken away"));
    }
    return waits + QStringLiteral(". ") + sentence(wayOut.join(QStringLiteral("; "))) +
           QStringLiteral(". Then delete %1%2)").arg(linesFilesText(givenNames), kept);
}

QString cutOffLaterText(const QString& journalPath, const QString& failure) {
    return failure + QStringLiteral(" (it holds part of a save that did not take effect, which "
                                    "the next run cuts off once this program can write the file "
                                    "again, and saves wait for it. If the file is gone for good, "
                                    "let the journal go by hand: rename it, so that no start "
                                    "replays it (mv \"%1\" \"%1.kept\"); the save is made "
                                    "again from where its lines came from. Then delete "
                                    "%1.kept)")
                         .arg(journalPath);
}

QString keptJournalText(const QString& journalPath, const QString& unsettled) {
    return unsettled + KeptJournalLead + journalPath + KeptJournalEnd;
}

bool isKeptJournalText(const QString& text) {
    return text.endsWith(KeptJournalEnd) && text.contains(KeptJournalLead);
}

} // namespace kl::platform::journal
