#include "export/clocking_save.h"

#include <QDir>
#include <QFileInfo>

#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "platform/append_transaction.h"
#include "platform/program_folder.h"

namespace kl::exporting {

namespace {

// The archive folder `file` is in; empty when it is in none.
QString archiveFolderOf(const QString& file) {
    const QString folder = QDir::cleanPath(QFileInfo(file).absolutePath());
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        if (QDir::cleanPath(slotArchiveFolder(slot)) == folder)
            return folder;
    }
    return {};
}

// Why the archive writer made no copy: the writer's reason, after the archive folders of the
// configured slots but those `leftOut` (which are said already) when the reason names none:
// their files lack the clockings.
QString archiveNotMadeText(const state::AppContext& app, const QStringList& leftOut,
                           const QString& why) {
    if (why.contains(QDir::cleanPath(platform::programPath(QStringLiteral("Archive")))))
        return why;
    QStringList lacking;
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        const QString folder = QDir::cleanPath(slotArchiveFolder(slot));
        if (isSlotConfigured(app.settings, slot) && !leftOut.contains(folder))
            lacking << folder;
    }
    if (lacking.isEmpty())
        return why;
    return QStringLiteral("the archive files in %1 lack them: %2")
        .arg(lacking.join(QStringLiteral(", ")), why);
}

// Adds the archive copies to `unit` and makes everything it holds durable with one sync (which
// meets a refused write or flush by writing again itself). A sync refused on an archive file
// takes the archive copies back and makes them again without that file's folder, so that only
// the archive files that failed lack the clockings, each named in `archiveFailure`; archive
// copies the archive writer cannot make are left out whole. A sync refused on any other file
// fails the save, with its reason in `failure`: the archive copies go with it, and the device
// keeps the clockings for the next download. `archived` says whether every copy was made.
bool syncWithArchive(state::AppContext& app, const ClockingText& text,
                     platform::AppendTransaction& unit, const QString& procedure, bool& archived,
                     QString& archiveFailure, QString& failure) {
    const std::size_t exportedPart = unit.mark();
    // The archive folders whose file the system refused, and why.
    QStringList leftOut;
    QStringList archiveFailures;
    archived = false;
    for (;;) {
        QString why;
        if (!writeArchiveFiles(app, text, unit, why, leftOut)) {
            unit.rollBack(exportedPart);
            archiveFailures << archiveNotMadeText(app, leftOut, why);
            archiveFailure = archiveFailures.join(QStringLiteral("; "));
            return syncUnit(app, unit, procedure, failure);
        }
        if (unit.sync(why)) {
            archived = leftOut.isEmpty();
            archiveFailure = archiveFailures.join(QStringLiteral("; "));
            return true;
        }
        const QString folder = archiveFolderOf(unit.failedFile());
        unit.rollBack(exportedPart);
        const bool archiveFileFailed = !folder.isEmpty() && !leftOut.contains(folder);
        app.reporter.subReportError(false, WriterModule,
                                    archiveFileFailed ? ArchiveProcedure : procedure, {},
                                    base::ErrorNumber::PathFileAccess, why);
        if (!archiveFileFailed) {
            failure = why;
            return false;
        }
        leftOut << folder;
        archiveFailures << why;
    }
}

} // namespace

ClockingSaveResult saveClockings(state::AppContext& app, const ClockingText& text,
                                 platform::AppendTransaction& unit, bool archive,
                                 const AfterExport& afterExport) {
    // A failed sync is the export writer's failure: it is reported under the writer's name.
    const QString procedure = QStringLiteral("blnWritePacketToEmpRecsFile()");
    ClockingSaveResult result;
    runTrapped(app, procedure, [&] {
        ExportRefusals refusals;
        if (!writeExportFiles(app, text, unit, refusals, result.failure))
            return false;
        if (afterExport && !afterExport(refusals.reachedNone, result.failure))
            return false;
        bool archived = true;
        QString archiveFailure;
        const bool synced = archive ? syncWithArchive(app, text, unit, procedure, archived,
                                                      archiveFailure, result.failure)
                                    : syncUnit(app, unit, procedure, result.failure);
        if (!synced)
            return false;
        result = {true,
                  archived,
                  refusals.kept,
                  qsizetype(text.lines().size() - refusals.reachedNone.size()),
                  refusals.byDestination,
                  {},
                  archiveFailure};
        return true;
    });
    return result;
}

QString clockingCountText(qsizetype count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" clocking") : QStringLiteral(" clockings"));
}

QString downloadCompleteText(qsizetype saved) {
    return QStringLiteral("Download Complete, ") + clockingCountText(saved) +
           QStringLiteral(" saved");
}

QString rejectedClockingsNote(qsizetype rejected) {
    if (rejected == 0)
        return {};
    return QStringLiteral("  %1 clocking line(s) rejected, kept in ").arg(rejected) +
           RejectedTransactionsFile;
}

} // namespace kl::exporting
