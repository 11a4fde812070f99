/*
 * Reads groups of [DETAILS] and [DATA] keys into a SettingsRecord through SettingsKeyReader, each
 * with its default. It also maps an older LocalState value to a time zone key when LocalTimeZone
 * is empty. readLogLimits is the only reader here that reports failure, when one of its
 * whole-number keys is refused.
 */
#include "settings/general_keys.h"

#include "base/value_helpers.h"
#include "model/settings_record.h"
#include "platform/clock.h"
#include "settings/legacy_state_codes.h"
#include "settings/settings_keys.h"

namespace kl::settings {

namespace {

constexpr double DefaultAppHeight = 8000;
constexpr double DefaultAppWidth = 12000;

} // namespace

void readTimeZoneUpdateKeys(SettingsKeyReader& in, SettingsRecord& s) {
    s.VersionLastTimeZoneDetails = in.textOr(DetailsSection, "VersionLastTimeZoneDetails", "1.0");
    s.TimeZoneUpdateMethod = in.textOr(DetailsSection, "TimeZoneUpdateMethod", "1");
    s.TimeZoneUpdatePeriod = in.textOr(DetailsSection, "TimeZoneUpdatePeriod", "2");
    // The default is the current time, so a missing key counts as an update done at load.
    s.TimeZoneUpdateDone = in.textOr(DetailsSection, "TimeZoneUpdateDone",
                                     app::strGeneralDateTime(platform::Clock::now()));
}

bool readLogLimits(SettingsKeyReader& in, SettingsRecord& s) {
    // The && stops at the first failure, so MaxLogSize is not read when CleanupOlderThanDays is
    // refused.
    return in.wholeNumber16(DataSection, "CleanupOlderThanDays", "30", s.CleanupOlderThanDays) &&
           in.wholeNumber16(DataSection, "MaxLogSize", "100", s.MaxLogSize);
}

void readWindowSize(SettingsKeyReader& in, SettingsRecord& s) {
    s.AppHeight = in.number(DetailsSection, "AppHeight", DefaultAppHeight);
    s.AppWidth = in.number(DetailsSection, "AppWidth", DefaultAppWidth);
}

void readLogSwitches(SettingsKeyReader& in, SettingsRecord& s) {
    s.AuditLogEnabled = in.flag(DataSection, "AuditLogEnabled", false);
    s.LogGeneralApplication = in.flag(DataSection, "LogGeneralApplication", false);
    s.LogGeneralErrors = in.flag(DataSection, "LogGeneralErrors", false);
    s.MaintenanceOnExit = in.flag(DataSection, "MaintenanceOnExit", true);
}

QString localZoneFromLegacyState(const QString& localState) {
    // A numeric LocalState gives an empty zone instead of being used as a zone key.
    if (app::blnIsNumericText(localState))
        return QString();
    // A state name that legacyStateZoneIndex knows becomes its zone index as text; any other text
    // is passed through unchanged.
    if (const std::optional<int> zone = legacyStateZoneIndex(localState))
        return QString::number(*zone);
    return localState;
}

void readLocalZone(SettingsKeyReader& in, SettingsRecord& s) {
    s.DLSWarningEnabled = in.flag(DataSection, "DLSWarningEnabled", false);
    s.LocalTimeZone = in.text(DataSection, "LocalTimeZone");
    // LocalState is consulted only when LocalTimeZone is empty.
    if (s.LocalTimeZone.isEmpty())
        s.LocalTimeZone = localZoneFromLegacyState(in.text(DataSection, "LocalState"));
}

void readUpdateAndDealerKeys(SettingsKeyReader& in, SettingsRecord& s) {
    s.MaxEmployeeCardLength = in.textOr(DataSection, "MaxEmployeeCardLength", "15");
    s.AppUpdateURL = in.text(DataSection, "AppUpdateURL");
    // Both an empty address and the former address, in any case, are replaced by the current
    // default.
    if (s.AppUpdateURL.isEmpty() ||
        s.AppUpdateURL.compare(FormerAppUpdateURL, Qt::CaseInsensitive) == 0)
        s.AppUpdateURL = DefaultAppUpdateURL;
    s.DealerName_Velda = in.textOr(DataSection, "DealerName_Velda", "Velda");
    s.DealerSlogan_Velda = in.textOr(DataSection, "DealerSlogan_Velda", "Work Made Better");
}

} // namespace kl::settings
