#include "timezone_update/waiting_update.h"

#include "base/error_numbers.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezones/time_zone_file.h"

namespace kl::timezones {

bool subApplyWaitingTimeZoneUpdate(app::AppContext& app, WaitingUpdateSave save) {
    if (!blnCheckTimezoneUpdateExistence())
        return false;
    QString failure;
    if (!blnReadInUpdatedTimezoneInfo(app, &failure)) {
        app.reporter.subReportError(
            false, QStringLiteral("basThisApp"), QStringLiteral("blnReadInUpdatedTimezoneInfo()"),
            QString(), app::ErrorNumber::TypeMismatch,
            app::textForLog(TimeZoneDetailsFile + QStringLiteral(" was not applied: ") + failure));
        subDeleteTimeZoneUpdateTxt();
        return false;
    }
    const bool saved = save == WaitingUpdateSave::WriteOnly
                           ? settings::blnWriteOutIniFile(app)
                           : settings::subWriteIniAndReadBackIn(app);
    if (!saved) {
        settings::blnReadIniFiles(app);
        return false;
    }
    subDeleteTimeZoneUpdateTxt();
    return true;
}

} // namespace kl::timezones
