#include "legacy/commands/clocking_writers.h"

#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "state/app_context.h"

namespace kl::legacy::commands {

exporting::ClockingSaveResult ExportClockingWriters::saveClockings(state::AppContext& app,
                                                                   const QString& text) {
    return exporting::saveClockings(app, text);
}

exporting::ClockingSaveResult NotBuiltClockingWriters::saveClockings(state::AppContext& app,
                                                                     const QString&) {
    const QString procedure = QStringLiteral("blnWritePacketToEmpRecsFile");
    app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                                QString(), 0,
                                procedure + QStringLiteral(" is not wired: clockings not written"));
    return {};
}

} // namespace kl::legacy::commands
