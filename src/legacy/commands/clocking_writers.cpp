#include "legacy/commands/clocking_writers.h"

#include "app/app_context.h"
#include "export/archive_writer.h"
#include "export/export_writer.h"

namespace kl::legacy::commands {

namespace {

exporting::ExportServices servicesOf(const app::AppContext& app,
                                     exporting::EmployeeFileReader& employees) {
    return {{app.ExtDbSettings.Enabled, app.ExtDbSettings.ConnectionType}, employees};
}

bool reportNotBuilt(app::AppContext& app, const QString& procedure) {
    app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                                QString(), 0,
                                procedure + QStringLiteral(" is not wired: clockings not written"));
    return false;
}

} // namespace

bool ExportClockingWriters::blnWritePacketToEmpRecsFile(app::AppContext& app, const QString& text) {
    return exporting::blnWritePacketToEmpRecsFile(app, servicesOf(app, m_employees), text);
}

bool ExportClockingWriters::blnWritePacketToArchiveFile(app::AppContext& app, const QString& text) {
    return exporting::blnWritePacketToArchiveFile(app, servicesOf(app, m_employees), text);
}

bool NotBuiltClockingWriters::blnWritePacketToEmpRecsFile(app::AppContext& app, const QString&) {
    return reportNotBuilt(app, QStringLiteral("blnWritePacketToEmpRecsFile"));
}

bool NotBuiltClockingWriters::blnWritePacketToArchiveFile(app::AppContext& app, const QString&) {
    return reportNotBuilt(app, QStringLiteral("blnWritePacketToArchiveFile"));
}

} // namespace kl::legacy::commands
