// What a replay says of a journal it could not complete or replay whole: the words, and the
// lines of each file it gives the user beside the journal for the way out.
#include "platform/journal/append_replay_words.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/journal/append_journal.h"
#include "platform/journal/append_set_aside.h"
#include "platform/wildcard.h"

namespace kl::platform::journal {

namespace {

constexpr QLatin1StringView KeptJournalLead(". The save journal ");
constexpr QLatin1StringView KeptJournalEnd(
    " keeps what the file lacks on the disk for the next save or start to complete.");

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

// `text` as a sentence begins.
QString sentence(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// `texts` as sentences, one after the other.
QString sentences(const QStringList& texts) {
    QStringList said;
    for (const QString& text : texts)
        said << sentence(text);
    return said.join(QStringLiteral(". "));
}

// What the user does with lines given for the file at `path` of `role`, which `noted` ("the
// file taken away") may hold some or all of already. A reject file's lines are clockings kept
// out of the payroll with their reason, never payroll lines as they stand, and a copy a clock
// listed twice is in the payroll already.
QString addingText(FileRole role, const QString& path, const QString& noted) {
    const QString mayHold =
        sentence(noted) + QStringLiteral(" may hold some or all of them already. ");
    switch (role) {
    case FileRole::Reject:
        return mayHold +
               QStringLiteral(
                   "A clerk may have seen to some of them since: corrected and added to the "
                   "payroll by hand, or let go. Compare them with it and with every line a clerk "
                   "has seen to, and add those it lacks by hand to %1, but none a clerk has seen "
                   "to. Add none to a payroll file as they stand: each is a clocking a download "
                   "kept out of the payroll, with its reason. See to them there as to every line "
                   "of the reject file: correct each and add it to the payroll by hand, but none "
                   "whose reason ends \"alike in every field\". Such a line is a copy of a "
                   "clocking the payroll holds already")
                   .arg(path);
    case FileRole::Other:
        return mayHold + QStringLiteral("Compare them with it and add those it lacks by hand to "
                                        "%1, none to a payroll file")
                             .arg(path);
    case FileRole::Queue:
        return sentence(noted) +
               QStringLiteral(
                   " may hold some or all of them already, and the database it feeds may have "
                   "loaded them from it. Compare them with the clockings that database holds and "
                   "put back in the queue file %1 only those it lacks, none to a payroll file. "
                   "This program loads the queue file's lines into the database")
                   .arg(path);
    default:
        return mayHold + QStringLiteral("Compare them with it, or with what the payroll took from "
                                        "it, and add those it lacks by hand to the payroll");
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

// Gives `bytes`, the lines for `file`, in the lines file named for `fileName` beside the journal
// at `journalPath`: what the user is told of `lines` ("those lines", say), which the file `noted`
// may hold some of already.
QString givenLinesText(const QString& journalPath, const QByteArray& bytes, const Noted& file,
                       const QString& fileName, FileRole role, const QString& lines,
                       const QString& noted) {
    const QString linesFile = linesFilePath(journalPath, fileName);
    QString notWritten;
    if (!replacePrivateFileAtomically(linesFile, bytes, notWritten))
        return QStringLiteral("%1 follow each line naming the file in %2 (%3). %4")
            .arg(lines, journalPath, notWritten, addingText(role, file.path, noted));
    return QStringLiteral("%1 holds %2, as the file would hold them. %3")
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

// The lines a set-aside journal gives for a file: its committed lines where no try can put them
// in it, and its lines in every part set aside.
struct GivenFile {
    Noted file;
    QByteArray bytes;
    // Another file stands where the journal noted it: its lines went to none.
    bool unwritable = false;
};

std::vector<GivenFile> givenFiles(const ReadJournal& read,
                                  const std::vector<UnwrittenFile>& unwritable,
                                  const std::vector<PartAside>& aside) {
    std::vector<GivenFile> given;
    const auto add = [&](const Appended& appended, bool unwritten) {
        auto file = std::find_if(given.begin(), given.end(), [&](const GivenFile& earlier) {
            return earlier.file.path == appended.file.path;
        });
        if (file == given.end())
            file = given.insert(given.end(), {appended.file, {}, false});
        file->bytes += appended.bytes;
        file->unwritable = file->unwritable || unwritten;
    };
    const auto setAside = [&](const JournalPart& part) {
        return std::any_of(aside.begin(), aside.end(),
                           [&](const PartAside& partAside) { return partAside.part == &part; });
    };
    const auto noTryWrites = [&](const QString& path) {
        return std::any_of(unwritable.begin(), unwritable.end(),
                           [&](const UnwrittenFile& left) { return left.file.path == path; });
    };
    for (const JournalPart& part : read.parts) {
        for (const Appended& appended : part.appends) {
            if (setAside(part))
                add(appended, false);
            else if (part.committed && noTryWrites(appended.file.path))
                add(appended, true);
        }
    }
    if (setAside(read.damagedPart)) {
        for (const Appended& appended : read.damagedPart.appends)
            add(appended, false);
        for (const Appended& appended : read.afterDamage)
            add(appended, false);
    }
    return given;
}

} // namespace

JournalReplay setAside(const AppendJournal& journal, const ReadJournal& read,
                       const std::vector<UnwrittenFile>& unwritable,
                       const std::vector<PartAside>& aside) {
    QStringList held;
    if (!read.damage.isEmpty())
        held << read.damage;
    for (const PartAside& part : aside) {
        if (!part.why.isEmpty())
            held << part.why;
    }
    for (const UnwrittenFile& left : unwritable)
        held << QStringLiteral("%1 lines for %2, which %3")
                    .arg(committedBytes(read, left.file.path).count('\n'))
                    .arg(left.file.path, left.why);
    const QString asidePath = setAsideJournal(journal.path);
    if (asidePath.isEmpty())
        return {systemFailure(QStringLiteral("set aside the save journal"), journal.path),
                QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It "
                               "could not be set aside, so saves wait for it")
                    .arg(journal.path, held.join(QStringLiteral("; ")))};
    QStringList givenNames;
    QStringList wayOut;
    for (const GivenFile& given : givenFiles(read, unwritable, aside)) {
        const FileRole role = roleOf(journal, given.file);
        if (!givesLines(role)) {
            wayOut << QStringLiteral("%1 is %2").arg(given.file.path, ownFileText(role));
            continue;
        }
        wayOut << givenLinesText(asidePath, given.bytes, given.file,
                                 distinctName(QFileInfo(given.file.path).fileName(), givenNames),
                                 role, QStringLiteral("the lines for %1").arg(given.file.path),
                                 given.unwritable ? QStringLiteral("the file the journal noted")
                                                  : given.file.path);
    }
    if (!read.damage.isEmpty())
        wayOut << QStringLiteral("the lines of the records after the damage whose checks hold "
                                 "are given with the others; compare every file whose lines are "
                                 "given and add those it lacks by hand as said, and the "
                                 "set-aside journal keeps the rest as it was");
    return {{},
            QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It was "
                           "set aside as %3, which keeps every line it held, and saves go on. %4. "
                           "Then delete %5%3")
                .arg(journal.path, held.join(QStringLiteral("; ")), asidePath, sentences(wayOut),
                     linesFilesText(givenNames))};
}

QStringList earlierSetAsideNotices(const AppendJournal& journal) {
    const QFileInfo journalFile(journal.path);
    QDir folder = journalFile.dir();
    QStringList notices;
    for (const QString& name : filesMatching(
             folder, journalFile.completeBaseName() + QStringLiteral("-not-replayed-*.journal"))) {
        const QString asidePath = folder.filePath(name);
        const OwnJournal own = readOwnJournal(asidePath);
        if (!own.read || !filesMatching(folder, QFileInfo(name).completeBaseName() +
                                                    QStringLiteral("-lines-for-*"))
                              .isEmpty())
            continue;
        const ReadJournal read = readJournal(own.bytes);
        std::vector<PartAside> aside;
        for (const JournalPart& part : read.parts) {
            if (part.committed)
                aside.push_back({&part, {}});
        }
        aside.push_back({&read.damagedPart, {}});
        QStringList givenNames;
        QStringList wayOut;
        for (const GivenFile& given : givenFiles(read, {}, aside)) {
            const FileRole role = roleOf(journal, given.file);
            if (givesLines(role))
                wayOut << givenLinesText(
                    asidePath, given.bytes, given.file,
                    distinctName(QFileInfo(given.file.path).fileName(), givenNames), role,
                    QStringLiteral("the lines for %1").arg(given.file.path), given.file.path);
        }
        if (givenNames.isEmpty())
            continue;
        notices << QStringLiteral("The save journal %1 was set aside by an earlier version of "
                                  "this program, which did not replay it: its files may lack some "
                                  "of its lines. %2. Then delete %3%1")
                       .arg(asidePath, sentences(wayOut), linesFilesText(givenNames));
    }
    return notices;
}

void addOnce(std::vector<UnwrittenFile>& files, const Noted& file, const QString& why) {
    if (std::none_of(files.begin(), files.end(),
                     [&](const UnwrittenFile& earlier) { return earlier.file.path == file.path; }))
        files.push_back({file, why});
}

void removeLinesFiles(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    QDir folder = journal.dir();
    for (const QString& name :
         filesMatching(folder, journal.completeBaseName() + QStringLiteral("-lines-for-*")))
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
    // Short sentences: a clerk reads them one at a time, at a terminal or in a run file.
    const QString waits =
        others.isEmpty()
            ? QStringLiteral("%1. %2 lines of a save wait for it in the save journal, and so do "
                             "the saves after it. Once this program can write the file again, the "
                             "next run completes it: its folder mounted, its permissions and flags "
                             "letting this program's user write it. If the file is gone for good, "
                             "let the journal go by hand: rename it, so that no start replays it "
                             "(mv \"%3\" \"%4\")")
                  .arg(first.why, QString::number(lineCount(first)), journal.path, kept)
            : QStringLiteral("%1. %2 lines of a save wait for it in the save journal, as do %3. "
                             "So do the saves after them. Once this program can write those files "
                             "again, the next run completes them: their folders mounted, their "
                             "permissions and flags letting this program's user write them. If "
                             "they are all gone for good, let the journal go by hand: rename it, "
                             "so that no start replays it (mv \"%4\" \"%5\"). While one is only "
                             "away, let the journal wait for it")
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
            journal.path, committedBytes(read, file.file.path), file.file,
            distinctName(QFileInfo(file.file.path).fileName(), givenNames), role,
            others.isEmpty() ? QStringLiteral("those lines")
                             : QStringLiteral("the lines for %1").arg(file.file.path),
            QStringLiteral("the file taken away"));
    }
    return waits + QStringLiteral(". ") + sentences(wayOut) +
           QStringLiteral(". Then delete %1%2 once done").arg(linesFilesText(givenNames), kept);
}

QString cutOffLaterText(const QString& journalPath, const QString& failure) {
    return failure + QStringLiteral(". The file holds part of a save that did not take effect. The "
                                    "next run cuts it off once this program can write the file "
                                    "again, and saves wait for it. If the file is gone for good, "
                                    "let the journal go by hand: rename it, so that no start "
                                    "replays it (mv \"%1\" \"%1.kept\"). The save is made again "
                                    "from where its lines came from. Then delete %1.kept once "
                                    "done")
                         .arg(journalPath);
}

QString keptJournalText(const QString& journalPath, const QString& unsettled) {
    return unsettled + KeptJournalLead + journalPath + KeptJournalEnd;
}

bool isKeptJournalText(const QString& text) {
    return text.endsWith(KeptJournalEnd) && text.contains(KeptJournalLead);
}

} // namespace kl::platform::journal
