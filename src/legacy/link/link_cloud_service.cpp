/*
 * Stands in for the cloud service client: a command reports itself to the error reporter as not
 * built and fails.
 */
#include "legacy/link/link_cloud_service.h"

#include "base/error_reporter.h"

namespace kl::legacy::link {

bool NotBuiltCloudService::blnTempovantCloudAPI(CommandCode, QString&, QString&) {
    m_reporter.subReportError(false, QStringLiteral("basCloudAPI"),
                              QStringLiteral("blnTempovantCloudAPI()"), QString(), 0,
                              QStringLiteral("blnTempovantCloudAPI is not built yet"));
    // Failure leaves `result` and `address` untouched.
    return false;
}

QString NotBuiltCloudService::lastStatusText() {
    return QStringLiteral("The cloud service client is not built yet");
}

} // namespace kl::legacy::link
