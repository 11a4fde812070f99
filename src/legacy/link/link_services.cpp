#include "legacy/link/link_services.h"

#include "app/error_reporter.h"

namespace kl::legacy::link {

void NotBuiltLinkServices::closeSerialPort() {
    reportNotBuilt(QStringLiteral("closeSerialPort"));
}

void NotBuiltLinkServices::subWriteRunLogLine(const QString&) {
    reportNotBuilt(QStringLiteral("subWriteRunLogLine"));
}

void NotBuiltLinkServices::subWriteResultCsvLine(const QString&, const QString&, const QString&,
                                                 const QString&, const QString&, const QString&) {
    reportNotBuilt(QStringLiteral("subWriteResultCsvLine"));
}

void NotBuiltLinkServices::reportNotBuilt(const QString& procedure) {
    m_reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                              QString(), 0, procedure + QStringLiteral(" is not built yet"));
}

} // namespace kl::legacy::link
