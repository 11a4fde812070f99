#include "legacy/link/link_services.h"

#include "app/error_reporter.h"
#include "legacy/link/serial_channel.h"

namespace kl::legacy::link {

void LinkServicesWithoutResultFiles::closeSerialPort() {
    m_comTimeClock.close();
}

void LinkServicesWithoutResultFiles::subWriteRunLogLine(const QString&) {
    reportNotBuilt(QStringLiteral("subWriteRunLogLine"));
}

void LinkServicesWithoutResultFiles::subWriteResultCsvLine(const QString&, const QString&,
                                                           const QString&, const QString&,
                                                           const QString&, const QString&) {
    reportNotBuilt(QStringLiteral("subWriteResultCsvLine"));
}

void LinkServicesWithoutResultFiles::reportNotBuilt(const QString& procedure) {
    m_reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                              QString(), 0, procedure + QStringLiteral(" is not built yet"));
}

} // namespace kl::legacy::link
