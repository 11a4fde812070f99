#include "export/clocking_save.h"

#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "platform/append_transaction.h"

namespace kl::exporting {

namespace {

// A disk that refuses one write or flush and then comes back costs no archive copy: the whole
// unit is tried once more.
constexpr int ArchiveAttempts = 2;

// Adds the archive copies to `unit` and makes everything it holds durable with one sync. A try
// that fails is taken back to the export's part of the unit, and the next try writes the archive
// copies again; the appends of the export that the failed try had put in the journal or in
// their files are written again from where they begin, so no line is written twice. False, with
// the archive copies out of the unit and `failure` saying why, when every try failed.
bool syncWithArchive(state::AppContext& app, const ClockingText& text,
                     platform::AppendTransaction& unit, const QString& procedure,
                     QString& failure) {
    const std::size_t exportedPart = unit.mark();
    for (int attempt = 0; attempt < ArchiveAttempts; ++attempt) {
        failure.clear();
        if (writeArchiveFiles(app, text, unit, failure) && syncUnit(app, unit, procedure, failure))
            return true;
        unit.rollBack(exportedPart);
    }
    return false;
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
        QString archiveFailure;
        const bool synced = archive && syncWithArchive(app, text, unit, procedure, archiveFailure);
        // The export is the record: without archive copies it is made durable alone.
        if (!synced && !syncUnit(app, unit, procedure, result.failure))
            return false;
        result = {true,
                  !archive || synced,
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
