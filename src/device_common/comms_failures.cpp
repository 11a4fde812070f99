#include "device_common/comms_failures.h"

#include "state/app_context.h"

namespace kl::device_common {

bool handlerFailure(state::AppContext& app, const QString& procedure, qint64 number,
                    const QString& description) {
    app.reporter.subReportError(false, QStringLiteral("frmComms"), procedure + QStringLiteral("()"),
                                QString(), number, description);
    return false;
}

bool failClockDispatch(state::AppContext& app, qint64 number, const QString& description) {
    return handlerFailure(app, QStringLiteral("blnSendCommandsToClock"), number, description);
}

} // namespace kl::device_common
