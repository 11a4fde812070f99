// What a replay says of a journal it could not complete or replay whole: the words, and the
// lines of a payroll file it gives the user beside the journal for the way out.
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

// Where the lines a kept journal holds for the file named `fileName` are given to the user:
// "<journal name>-lines-for-<file name>" beside the journal.
QString linesFilePath(const QString& journalPath, const QString& fileName) {
    const QFileInfo journal(journalPath);
    return journal.dir().filePath(journal.completeBaseName() + QStringLiteral("-lines-for-") +
                                  fileName);
}

} // namespace

JournalReplay setAside(const QString& journalPath, const QStringList& unwritten) {
    const QString aside = setAsideJournal(journalPath);
    if (aside.isEmpty())
        return {systemFailure(QStringLiteral("set aside the save journal"), journalPath),
                QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It "
                               "could not be set aside, so saves wait for it")
                    .arg(journalPath, unwritten.join(QStringLiteral("; ")))};
    return {{},
            QStringLiteral("The save journal %1 could not be replayed whole: it holds %2. It was "
                           "set aside as %3, which keeps every line it held, and saves go on: "
                           "compare the lines it holds for each of those files (after the line "
                           "that names the file) with the file, or with what the payroll took "
                           "from it, add those it lacks by hand, then delete %3")
                .arg(journalPath, unwritten.join(QStringLiteral("; ")), aside)};
}

qsizetype committedLines(const ReadJournal& read, const QString& path) {
    return committedBytes(read, path).count('\n');
}

void removeLinesFiles(const QString& journalPath) {
    const QFileInfo journal(journalPath);
    QDir folder = journal.dir();
    for (const QString& name : folder.entryList(
             {journal.completeBaseName() + QStringLiteral("-lines-for-*")}, QDir::Files))
        folder.remove(name);
}

QString heldText(const AppendJournal& journal, const ReadJournal& read, const QString& path,
                 const QString& failure) {
    const QByteArray bytes = committedBytes(read, path);
    const QString waiting =
        QStringLiteral("%1 (%2 lines of a save wait for it in the save journal, and so do the "
                       "saves after it: once this program can write the file again, with its "
                       "folder mounted, its permissions and flags letting this program's user "
                       "write it, the next run completes it. If the file is gone for good, let "
                       "the journal go by hand: rename it, so that no start replays it (mv "
                       "\"%3\" \"%3.kept\")")
            .arg(failure)
            .arg(bytes.count('\n'))
            .arg(journal.path);
    const bool archiveCopy = journal.droppableGroup && !journal.droppableGroup(path).isEmpty();
    const bool ownRecord = QFileInfo(path).absolutePath() == QFileInfo(journal.path).absolutePath();
    if (archiveCopy || ownRecord)
        return waiting + QStringLiteral(". The file is %1, not a payroll file: add none of its "
                                        "lines to a payroll file)")
                             .arg(archiveCopy ? QStringLiteral("an archive copy")
                                              : QStringLiteral("this program's own record"));
    const QString linesFile = linesFilePath(journal.path, QFileInfo(path).fileName());
    QString notWritten;
    if (!replacePrivateFileAtomically(linesFile, bytes, notWritten))
        return waiting + QStringLiteral(". The lines it holds for the file follow each line naming "
                                        "it in the journal (%1); the file taken away may hold "
                                        "some or all of them already: compare them with it, or "
                                        "with what the payroll took from it, and add only those "
                                        "it lacks)")
                             .arg(notWritten);
    return waiting + QStringLiteral(". %1 holds those lines, as the file would hold them; the "
                                    "file taken away may hold some or all of them already: "
                                    "compare them with it, or with what the payroll took from "
                                    "it, and add to the payroll only those it lacks)")
                         .arg(linesFile);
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
