#include "export/clocking_save.h"

#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "export/writer_run.h"
#include "platform/append_transaction.h"

namespace kl::exporting {

ClockingSaveResult saveClockings(state::AppContext& app, const QString& text) {
    ClockingSaveResult result;
    runTrapped(app, QStringLiteral("blnWritePacketToEmpRecsFile()"), [&] {
        const ClockingText clockings(text);
        platform::AppendTransaction unit(saveJournal(app));
        qsizetype rejected = 0;
        if (!writeExportFiles(app, clockings, unit, rejected))
            return false;
        const std::size_t exportedPart = unit.mark();
        const bool archived = writeArchiveFiles(app, clockings, unit);
        if (!archived)
            unit.rollBack(exportedPart);
        unit.finish();
        result = {true, archived, rejected, qsizetype(clockings.lines().size()) - rejected};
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

} // namespace kl::exporting
