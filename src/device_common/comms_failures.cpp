/*
 * Reports failures of comms procedures through the error reporter, each under module frmComms, and
 * answers false.
 */
#include "device_common/comms_failures.h"

#include "base/error_reporter.h"

namespace kl::device_common {

bool handlerFailure(base::ErrorReporter& reporter, const QString& procedure, qint64 number,
                    const QString& description) {
    reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                            QString(), number, description);
    return false;
}

// Files the failure under the procedure name blnSendCommandsToClock, so it reads
// blnSendCommandsToClock().
bool failClockDispatch(base::ErrorReporter& reporter, qint64 number, const QString& description) {
    return handlerFailure(reporter, QStringLiteral("blnSendCommandsToClock"), number, description);
}

} // namespace kl::device_common
