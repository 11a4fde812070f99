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

// Why the archive writer made no copy in some folder: its words when they name the archive
// folder, else those of the folders of the configured slots, whose files lack the clockings.
QString archiveNotMadeText(const state::AppContext& app, const QString& why) {
    if (why.contains(QDir::cleanPath(platform::programPath(QStringLiteral("Archive")))))
        return why;
    QStringList lacking;
    for (int slot = 0; slot < model::ExportSlotCount; ++slot) {
        if (isSlotConfigured(app.settings, slot))
            lacking << QDir::cleanPath(slotArchiveFolder(slot));
    }
    if (lacking.isEmpty())
        return why;
    return QStringLiteral("the archive files in %1 lack them: %2")
        .arg(lacking.join(QStringLiteral(", ")), why);
}

// Adds the archive copies to `unit` and makes everything it holds durable with one sync, which
// meets a refused write or flush by writing again itself and leaves out the archive folder of a
// file the system refused on the second try too; a slot whose copy cannot be made leaves out its
// own folder alone. So only the archive folders that failed lack the clockings, each named in
// `archiveFailure`. A sync refused on any other file fails the save, with its reason in
// `failure`: the archive copies go with it, and the device keeps the clockings for the next
// download. `archived` says whether every copy was made.
bool syncWithArchive(state::AppContext& app, const ClockingText& text,
                     platform::AppendTransaction& unit, const QString& procedure, bool& archived,
                     QString& archiveFailure, QString& failure) {
    QStringList failures;
    if (QString why; !writeArchiveFiles(app, text, unit, why))
        failures << archiveNotMadeText(app, why);
    if (!syncUnit(app, unit, procedure, failure))
        return false;
    for (const platform::AppendTransaction::DroppedGroup& dropped : unit.dropped()) {
        app.reporter.subReportError(false, WriterModule, ArchiveProcedure, {},
                                    base::ErrorNumber::PathFileAccess, dropped.text());
        failures << dropped.text();
    }
    archived = failures.isEmpty();
    archiveFailure = failures.join(QStringLiteral("; "));
    return true;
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
                  refusals.inAlternates,
                  {},
                  archiveFailure};
        return true;
    });
    return result;
}

QString inAlternateText(const model::AlternateDestination& alternate) {
    return QStringLiteral("Cannot open %1: %2. The lines went to %3 instead, which a program that "
                          "reads %1 alone does not see")
        .arg(alternate.configured, alternate.refusal, alternate.alternate);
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
