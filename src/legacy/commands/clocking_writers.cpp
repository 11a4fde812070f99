#include "legacy/commands/clocking_writers.h"

#include "export/archive_writer.h"
#include "export/export_writer.h"
#include "state/app_context.h"

namespace kl::legacy::commands {

namespace {

bool reportNotBuilt(app::AppContext& app, const QString& procedure) {
    app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                                QString(), 0,
                                procedure + QStringLiteral(" is not wired: clockings not written"));
    return false;
}

} // namespace

bool ExportClockingWriters::blnWritePacketToEmpRecsFile(app::AppContext& app, const QString& text) {
    return exporting::blnWritePacketToEmpRecsFile(app, text);
}

bool ExportClockingWriters::blnWritePacketToArchiveFile(app::AppContext& app, const QString& text) {
    return exporting::blnWritePacketToArchiveFile(app, text);
}

bool NotBuiltClockingWriters::blnWritePacketToEmpRecsFile(app::AppContext& app, const QString&) {
    return reportNotBuilt(app, QStringLiteral("blnWritePacketToEmpRecsFile"));
}

bool NotBuiltClockingWriters::blnWritePacketToArchiveFile(app::AppContext& app, const QString&) {
    return reportNotBuilt(app, QStringLiteral("blnWritePacketToArchiveFile"));
}

} // namespace kl::legacy::commands
