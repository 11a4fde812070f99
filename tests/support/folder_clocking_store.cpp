/*
 * Backs a test's clocking store with plain files in one folder, so a test can read back what a
 * sink saved without the program's settings or export writer. A save turns the text's lines into
 * CRLF-ended bytes, appends them through the sink's transaction to the export file and, when
 * asked, the archive file, then runs the after-export step and the transaction's one sync. The
 * read-back helpers reverse this, splitting a file into lines without their ends.
 */
#include "support/folder_clocking_store.h"

#include <exception>

#include <QFile>
#include <gtest/gtest.h>

#include "export/clocking_line.h"
#include "platform/journal/append_transaction.h"
#include "platform/program_folder.h"

namespace kl::test {

using namespace Qt::StringLiterals;

namespace {

// A missing or unreadable file reads as no bytes, so the read-back helpers give an empty list
// rather than failing.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty pieces are skipped and one trailing CR is dropped, so "A\r\nB\r\n" reads back as ["A",
// "B"], with no empty last entry.
QStringList linesOf(const QString& path) {
    QStringList lines;
    for (const QByteArray& line : fileBytes(path).split('\n'))
        if (!line.isEmpty())
            lines << QString::fromLatin1(line.chopped(line.endsWith('\r') ? 1 : 0));
    return lines;
}

} // namespace

FolderClockingStore::FolderClockingStore(QString folder) : m_folder(std::move(folder)) {}

platform::journal::AppendJournal FolderClockingStore::journal() {
    // The sink's pending record goes to the program folder: a test must not write the user's.
    EXPECT_TRUE(qEnvironmentVariableIsSet("KESTRELINK_HOME"))
        << "a download's pending record is kept in the program folder: set one "
           "(TempProgramFolder)";
    // The journal lives beside the store's files and covers them together with the program folder;
    // the callback given with it does nothing.
    return {m_folder + u"/SaveInProgress.journal"_s,
            platform::journal::filesInFolders({m_folder, platform::programFolder()}),
            [](const QString&) {
            }};
}

exporting::ClockingSaveResult FolderClockingStore::save(const exporting::ClockingText& text,
                                                        platform::journal::AppendTransaction& unit,
                                                        bool archive,
                                                        const exporting::AfterExport& afterExport) {
    // Two lines "A" and "B" give "A\r\nB\r\n", the bytes each file receives.
    QByteArray bytes;
    for (const exporting::ClockingLine& line : text.lines())
        bytes += line.text().toByteArray() + "\r\n";
    exporting::ClockingSaveResult result;
    // An empty text appends nothing but still runs the after-export step and the sync, and then
    // reports 0 saved. A failed append or sync returns at once, with the reason left in
    // result.failure.
    if (!bytes.isEmpty() && (!unit.append(exportPath(), bytes, result.failure) ||
                             (archive && !unit.append(archivePath(), bytes, result.failure))))
        return result;
    // The folder's export takes every line.
    if ((afterExport && !afterExport({}, result.failure)) || !unit.sync(result.failure))
        return result;
    result.exported = true;
    // A save that asks for no archive copy owes none, as the program's store says.
    result.archived = true;
    // Counts the text's lines, not the bytes written.
    result.saved = qsizetype(text.lines().size());
    return result;
}

bool FolderClockingStore::rejectFilePath(QString& path, QString& failure) {
    Q_UNUSED(failure);
    // Always succeeds and always names the folder's reject file.
    path = rejectPath();
    return true;
}

// No part of a test's program holds the folder's files.
QString FolderClockingStore::namingOwnHolder(const QString& path, const QString& failure) {
    Q_UNUSED(path);
    // Hands back the failure text unchanged.
    return failure;
}

bool FolderClockingStore::trapped(const QString& procedure, const std::function<bool()>& write) {
    try {
        return write();
    } catch (const std::exception& error) {
        // Only std::exception is caught, so any other thrown type still leaves this call.
        trappedFailures << procedure + u": "_s + QString::fromLocal8Bit(error.what());
        return false;
    }
}

QString FolderClockingStore::exportPath() const {
    return m_folder + u"/ExportedClockings.txt"_s;
}

QString FolderClockingStore::archivePath() const {
    return m_folder + u"/ArchivedClockings.txt"_s;
}

QString FolderClockingStore::rejectPath() const {
    return m_folder + u"/Rejected_Transactions.txt"_s;
}

QStringList FolderClockingStore::exportedLines() const {
    return linesOf(exportPath());
}

QStringList FolderClockingStore::archivedLines() const {
    return linesOf(archivePath());
}

QByteArray FolderClockingStore::rejectedBytes() const {
    return fileBytes(rejectPath());
}

} // namespace kl::test
