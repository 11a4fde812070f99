#include "timezone_update/waiting_update.h"

#include "base/error_numbers.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezones/time_zone_file.h"

namespace kl::timezone_update {

bool subApplyWaitingTimeZoneUpdate(state::AppContext& app, WaitingUpdateSave save) {
    if (!timezones::blnCheckTimezoneUpdateExistence())
        return false;
    QString failure;
    if (!timezones::blnReadInUpdatedTimezoneInfo(app, &failure)) {
        app.reporter.subReportError(
            false, QStringLiteral("basThisApp"), QStringLiteral("blnReadInUpdatedTimezoneInfo()"),
            QString(), base::ErrorNumber::TypeMismatch,
            base::textForLog(timezones::TimeZoneDetailsFile + QStringLiteral(" was not applied: ") +
                             failure));
        timezones::subDeleteTimeZoneUpdateTxt();
        return false;
    }
    const bool saved = save == WaitingUpdateSave::WriteOnly
                           ? settings::blnWriteOutIniFile(app)
                           : settings::subWriteIniAndReadBackIn(app);
    if (!saved) {
        settings::blnReadIniFiles(app);
        return false;
    }
    timezones::subDeleteTimeZoneUpdateTxt();
    return true;
}

} // namespace kl::timezone_update
