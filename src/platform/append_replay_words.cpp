// What a replay says of a journal it could not complete or replay whole: the words, and the
// lines of each file it gives the user beside the journal for the way out.
#include "platform/append_replay_words.h"

#include <QDir>
#include <QFileInfo>

#include "platform/append_journal.h"
#include "platform/atomic_file.h"

namespace kl::platform {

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

// `text` as a sentence begins.
QString sentence(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

JournalReplay setAside(const AppendJournal& journal, const ReadJournal& read,
                       const std::vector<Unwritable>& unwritable, const QString& damage) {
    QStringList held;
    if (!damage.isEmpty())
        held << damage;
    for (const Unwritable& left : unwritable)
        held << QStringLiteral("%1 lines for %2, which %3")
                    .arg(committedBytes(read, left.file.path).count('\n'))
                    .arg(left.file.path, left.why);
    const QString aside = setAsideJournal(journal.path);
    if (aside.isEmpty())
        return {systemFailure(QStringLiteral("set aside the save journal"), journal.path),
                QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It "
                               "could not be set aside, so saves wait for it")
                    .arg(journal.path, held.join(QStringLiteral("; ")))};
    // Two files of one name in two folders get a lines file each.
    QStringList givenNames;
    QStringList wayOut;
    for (const Unwritable& left : unwritable) {
        const FileRole role = roleOf(journal, left.file);
        if (!givesLines(role)) {
            wayOut << QStringLiteral("%1 is %2").arg(left.file.path, ownFileText(role));
            continue;
        }
        const QString name = QFileInfo(left.file.path).fileName();
        QString given = name;
        for (int copy = 2; givenNames.contains(given); ++copy)
            given = QStringLiteral("%1-%2").arg(name).arg(copy);
        givenNames << given;
        wayOut << givenLinesText(aside, read, left.file, given, role,
                                 QStringLiteral("the lines for %1").arg(left.file.path),
                                 QStringLiteral("the file the journal noted"));
    }
    if (!damage.isEmpty())
        wayOut << QStringLiteral(
            "what follows the damage could not be read: compare the lines it holds there for "
            "each payroll file (after the line that names the file) with the file, or with what "
            "the payroll took from it, and add those it lacks by hand");
    return {{},
            QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It was "
                           "set aside as %3, which keeps every line it held, and saves go on. %4. "
                           "Then delete %5%3")
                .arg(journal.path, held.join(QStringLiteral("; ")), aside,
                     sentence(wayOut.join(QStringLiteral("; "))),
                     givenNames.isEmpty()     ? QString()
                     : givenNames.size() == 1 ? QStringLiteral("the lines file and ")
                                              : QStringLiteral("the lines files and "))};
}

void removeLinesFiles(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    QDir folder = journal.dir();
    for (const QString& name : folder.entryList(
             {journal.completeBaseName() + QStringLiteral("-lines-for-*")}, QDir::Files))
        folder.remove(name);
}

QString heldText(const AppendJournal& journal, const ReadJournal& read, const Noted& file,
                 const QString& failure) {
    // Those an earlier replay gave may be for a file complete now.
    removeLinesFiles(journal.path);
    const QString kept = journal.path + QStringLiteral(".kept");
    const QString waiting =
        QStringLiteral("%1 (%2 lines of a save wait for it in the save journal, and so do the "
                       "saves after it: once this program can write the file again, with its "
                       "folder mounted, its permissions and flags letting this program's user "
                       "write it, the next run completes it. If the file is gone for good, let "
                       "the journal go by hand: rename it, so that no start replays it (mv "
                       "\"%3\" \"%4\")")
            .arg(failure)
            .arg(committedBytes(read, file.path).count('\n'))
            .arg(journal.path, kept);
    const FileRole role = roleOf(journal, file);
    if (!givesLines(role))
        return waiting +
               QStringLiteral(". The file is %1. Then delete %2)").arg(ownFileText(role), kept);
    return waiting + QStringLiteral(". ") +
           sentence(givenLinesText(journal.path, read, file, QFileInfo(file.path).fileName(), role,
                                   QStringLiteral("those lines"),
                                   QStringLiteral("the file taken away"))) +
           QStringLiteral(". Then delete the lines file and %1)").arg(kept);
}

QString cutOffLaterText(const QString& journalPath, const QString& failure) {
    return failure + QStringLiteral(" (it holds part of a save that did not take effect, which "
                                    "the next run cuts off once this program can write the file "
                                    "again, and saves wait for it. If the file is gone for good, "
                                    "let the journal go by hand: rename it, so that no start "
                                    "replays it (mv \"%1\" \"%1.kept\"); the save is made "
                                    "again from where its lines came from)")
                         .arg(journalPath);
}

QString keptJournalText(const QString& journalPath, const QString& unsettled) {
    return unsettled + KeptJournalLead + journalPath + KeptJournalEnd;
}

bool isKeptJournalText(const QString& text) {
    return text.endsWith(KeptJournalEnd) && text.contains(KeptJournalLead);
}

} // namespace kl::platform
