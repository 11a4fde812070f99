#include "export/clocking_save.h"

#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "export/rejected_lines.h"
#include "export/writer_run.h"
#include "platform/append_transaction.h"

namespace kl::exporting {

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
        const std::size_t exportedPart = unit.mark();
        bool archived = !archive || writeArchiveFiles(app, text, unit);
        if (!archived)
            unit.rollBack(exportedPart);
        // One sync for everything the unit holds, what the caller added before the export
        // too. When it fails with archive copies in the unit, the export alone is tried again:
        // the export is the record.
        if (!syncUnit(app, unit, procedure, result.failure)) {
            if (unit.mark() == exportedPart)
                return false;
            unit.rollBack(exportedPart);
            archived = false;
            if (!syncUnit(app, unit, procedure, result.failure))
                return false;
        }
        result = {true,
                  archived,
                  refusals.kept,
                  qsizetype(text.lines().size() - refusals.reachedNone.size()),
                  refusals.byDestination,
                  {}};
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
