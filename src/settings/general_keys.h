#pragma once

#include <QString>

namespace kl::settings {

class SettingsKeyReader;
struct SettingsRecord;

// The base location of downloads when none is set: the update host and "/Firmware/", without
// a scheme. A stored value naming the former web host is moved to it.
inline const QString DefaultAppUpdateURL = QStringLiteral("update.kestrelink.invalid/Firmware/");
inline const QString FormerAppUpdateURL = QStringLiteral("www.kestrelink.invalid/Firmware/");

// Reading steps of the general [DETAILS] and [DATA] keys (those of no larger key group), each
// with its defaults. The settings load runs them in the reading order, between the steps of
// the key groups.

// VersionLastTimeZoneDetails and the three time-zone update keys.
void readTimeZoneUpdateKeys(SettingsKeyReader& in, SettingsRecord& s);
// CleanupOlderThanDays and MaxLogSize; false when either is not a 16-bit whole number.
bool readLogLimits(SettingsKeyReader& in, SettingsRecord& s);
// AppHeight and AppWidth; a text that is not a number gives the default size.
void readWindowSize(SettingsKeyReader& in, SettingsRecord& s);
// AuditLogEnabled, LogGeneralApplication, LogGeneralErrors, MaintenanceOnExit.
void readLogSwitches(SettingsKeyReader& in, SettingsRecord& s);
// DLSWarningEnabled, and LocalTimeZone with its fallback to the old LocalState key.
void readLocalZone(SettingsKeyReader& in, SettingsRecord& s);
// MaxEmployeeCardLength, AppUpdateURL, DealerName_Velda, DealerSlogan_Velda.
void readUpdateAndDealerKeys(SettingsKeyReader& in, SettingsRecord& s);

// LocalTimeZone from an old LocalState text: a state code becomes its zone position, a
// number is not taken (empty text), any other text passes unchanged.
QString localZoneFromLegacyState(const QString& localState);

} // namespace kl::settings
