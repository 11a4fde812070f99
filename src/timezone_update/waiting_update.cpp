/*
 * Applies a waiting TimeZoneDetails.txt in order: check it exists, read its zones into the table,
 * then save the settings. Each failure goes through fail, which fills the optional reason.
 */
#include "timezone_update/waiting_update.h"

#include "base/error_numbers.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezones/time_zone_file.h"

namespace kl::timezone_update {

bool subApplyWaitingTimeZoneUpdate(state::AppContext& app, WaitingUpdateSave save,
                                   QString* failure) {
    const auto fail = [failure](const QString& reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    if (!timezones::blnCheckTimezoneUpdateExistence())
        return fail(timezones::TimeZoneDetailsFile +
                    QStringLiteral(" is not in the program folder"));
    QString badLine;
    if (!timezones::blnReadInUpdatedTimezoneInfo(app, &badLine)) {
        const QString reason =
            timezones::TimeZoneDetailsFile + QStringLiteral(" was not applied: ") + badLine;
        app.reporter.subReportError(false, QStringLiteral("basThisApp"),
                                    QStringLiteral("blnReadInUpdatedTimezoneInfo()"), QString(),
                                    base::ErrorNumber::TypeMismatch, base::textForLog(reason));
        // Deleted so the same bad file is not read again on every call.
        timezones::subDeleteTimeZoneUpdateTxt();
        return fail(reason);
    }
    const bool saved = save == WaitingUpdateSave::WriteOnly
                           ? settings::blnWriteOutIniFile(app)
                           : settings::subWriteIniAndReadBackIn(app);
    if (!saved) {
        // Reading KVDClock.ini back restores the table to the zones last saved, and the waiting
        // file is kept for a later try.
        settings::blnReadIniFiles(app);
        return fail(QStringLiteral("KVDClock.ini could not be saved; the audit log tells why"));
    }
    timezones::subDeleteTimeZoneUpdateTxt();
    return true;
}

} // namespace kl::timezone_update
