#include "settings/settings_file.h"

#include <optional>

#include "base/value_helpers.h"
#include "platform/event_pump.h"
#include "settings/clock_table.h"
#include "settings/comms_keys.h"
#include "settings/export_keys.h"
#include "settings/ext_db_keys.h"
#include "settings/general_keys.h"
#include "settings/ini_access.h"
#include "settings/key_material.h"
#include "settings/mail_repeat_keys.h"
#include "settings/running_version.h"
#include "settings/settings_keys.h"
#include "settings/time_zone_section.h"
#include "state/app_context.h"
#include "timezones/time_zone_lines.h"

namespace kl::settings {

namespace {

bool failLoad(app::AppContext& app, QString& failure, const QString& reason) {
    app.SettingsLoadFailed = true;
    failure = QStringLiteral("KVDClock.ini could not be loaded: ") + reason;
    return false;
}

// The site's own zone, for clock lines too old to carry one.
qint16 siteTimeZone(const SettingsRecord& s) {
    bool valid = false;
    const qint32 zone = app::lngStrToLong(s.LocalTimeZone, valid);
    return valid && zone >= 0 && zone <= 32767 ? static_cast<qint16>(zone) : 0;
}

// What one load reads, taken into the application context only when the whole load succeeded.
struct LoadedSettings {
    SettingsRecord settings;
    ExtDbSettingsRecord extDb;
    std::vector<timezones::TimeZoneRecord> zones;
    bool zonesStoppedEarly = false;
};

// Every key read before the clock table, in the reading order.
bool readKeysBeforeClocks(app::AppContext& app, SettingsKeyReader& in, LoadedSettings& loaded) {
    SettingsRecord& s = loaded.settings;
    readTimeZoneUpdateKeys(in, s);
    readNetworkKeys(app, in, s);
    readExportFolders(in, s);
    readMailKeys(in, s);
    if (!readLogLimits(in, s))
        return false;
    readDeviceKeys(in, s);
    readWindowSize(in, s);
    readRepeatKeys(in, s);
    readLogSwitches(in, s);
    readExportSwitches(in, s);
    readExportSlots(in, s);
    readLocalZone(in, s);
    applyBuiltInZonesWhenMissing(in, loaded.zones);
    if (!readExtDbSettings(app, in, loaded.extDb))
        return false;
    s.RegionMappingEnabled = false;
    readRelayAndFaceTerminalKeys(in, s);
    readUpdateAndDealerKeys(in, s);
    applyExportFallbacks(app, in, s);
    timezones::blnReadIniTimeZones(app, strGetIniFileSection(app, timezones::TimeZoneSection),
                                   loaded.zones, loaded.zonesStoppedEarly);
    return !in.failed();
}

// Reads the clock table into a fresh table; the live one is empty meanwhile and gets its
// old clocks back when the read fails.
bool readClockTable(app::AppContext& app, qint16 defaultTimeZone, QString& failure) {
    std::vector<ClockRecord> previous = std::move(app.ClockTable);
    app.ClockTable.clear();
    platform::pumpEvents();
    std::vector<ClockRecord> clocks;
    if (!readClocksSection(app, defaultTimeZone, clocks, failure)) {
        app.ClockTable = std::move(previous);
        return false;
    }
    app.ClockTable = std::move(clocks);
    return true;
}

void keepFieldsTheLoaderDoesNotRead(const SettingsRecord& live, SettingsRecord& loaded) {
    loaded.ResyncPending = live.ResyncPending;
    loaded.ExportPathProblem = live.ExportPathProblem;
    loaded.CommandEnabled = live.CommandEnabled;
    loaded.RepeatProfileState = live.RepeatProfileState;
    loaded.QAPath = live.QAPath;
    loaded.Version = live.Version;
}

} // namespace

bool readSettingsFile(app::AppContext& app, QString& failure) {
    QString reason;
    std::optional<QString> probe;
    if (!app.profiles.readValue(kvdClockIniPath(), DetailsSection, "Version", probe, reason))
        return failLoad(app, failure, reason);
    if (!loadKeyMaterial(app.profiles, app.keys, reason))
        return failLoad(app, failure, reason);

    LoadedSettings loaded{app.settings, app.ExtDbSettings, app.TimeZoneTable};
    SettingsKeyReader in(app);
    if (!readKeysBeforeClocks(app, in, loaded))
        return failLoad(app, failure, in.failure());
    if (!readClockTable(app, siteTimeZone(loaded.settings), reason))
        return failLoad(app, failure, reason);
    readClockDependentKeys(in, app.ClockTable, loaded.settings);

    keepFieldsTheLoaderDoesNotRead(app.settings, loaded.settings);
    keepWorkerRunState(app.ExtDbSettings, loaded.extDb);
    app.settings = std::move(loaded.settings);
    app.ExtDbSettings = std::move(loaded.extDb);
    app.TimeZoneTable = std::move(loaded.zones);
    app.TimeZoneReadStoppedEarly = loaded.zonesStoppedEarly;
    app.SettingsLoadFailed = false;
    return true;
}

bool writeSettingsFile(app::AppContext& app, QString& failure) {
    if (app.SettingsLoadFailed) {
        failure = QStringLiteral("KVDClock.ini was not saved: the last load of it failed, and "
                                 "saving now would overwrite it with incomplete settings");
        return false;
    }
    platform::ProfileBatch batch(app.profiles, kvdClockIniPath());
    SettingsKeyWriter out(app);
    SettingsRecord& s = app.settings;

    s.Version = strGetIniFileDetail(app, DetailsSection, "Version");
    out.text(DetailsSection, "Version", strRunningVersion());
    out.decimal(DetailsSection, "AppWidth", s.AppWidth);
    out.decimal(DetailsSection, "AppHeight", s.AppHeight);

    out.text(DataSection, "Commands", s.Commands);
    out.text(DataSection, "LocalIP", s.LocalIP);
    out.text(DataSection, "LocalIPPort", s.LocalIPPort);
    out.text(DataSection, "RemoteIPPort", s.RemoteIPPort);
    out.text(DataSection, "ModemPort", s.ModemPort);
    out.text(DataSection, "ModemBand", s.ModemBand);
    out.text(DataSection, "NewBioImageAction", s.NewBioImageAction);
    out.text(DataSection, "PaginationSize", s.PaginationSize);
    out.text(DataSection, "MaxEmployeeCardLength", s.MaxEmployeeCardLength);
    out.text(DataSection, "RemoteRelayChannel", s.RemoteRelayChannel);
    out.text(DataSection, "RemoteRelayPeriodInMin", s.RemoteRelayPeriodInMin);

    out.text(DetailsSection, "TimeZoneUpdateMethod", s.TimeZoneUpdateMethod);
    out.text(DetailsSection, "TimeZoneUpdatePeriod", s.TimeZoneUpdatePeriod);
    out.text(DetailsSection, "TimeZoneUpdateDone", s.TimeZoneUpdateDone);

    out.text(DataSection, "ModemType", s.ModemType);
    out.text(DataSection, "ModemModel", s.ModemModel);
    out.text(DataSection, "ModemInit", s.ModemInit);
    writeExportSwitches(out, s);
    out.flag(DataSection, "AuditLogEnabled", s.AuditLogEnabled);
    out.flag(DataSection, "LogGeneralApplication", s.LogGeneralApplication);
    out.flag(DataSection, "LogGeneralErrors", s.LogGeneralErrors);
    out.flag(DataSection, "LegacySiteUnitEnabled", s.LegacySiteUnitEnabled);
    out.flag(DataSection, "R7LegacyJobCostingEnabled", s.R7LegacyJobCostingEnabled);
    out.text(DataSection, "SettingConfigKey", s.SettingConfigKey);
    out.text(DataSection, "SettingBioKey", s.SettingBioKey);
    out.flag(DataSection, "CommsIntegrityCheckEbabled", s.CommsIntegrityCheckEbabled);
    out.flag(DataSection, "MaintenanceOnExit", s.MaintenanceOnExit);
    out.flag(DataSection, "AutoDHCP", s.AutoDHCP);
    out.flag(DataSection, "FactorySettings", s.FactorySettings);
    out.text(DataSection, "GPRS_APN", s.GPRS_APN);
    out.text(DataSection, "GPRS_Port", s.GPRS_Port);
    out.text(DataSection, "GPRS_UserName", s.GPRS_UserName);
    writeGprsPassword(app, out, s);
    out.flag(DataSection, "BiometricsEnabled", s.BiometricsEnabled);
    out.flag(DataSection, "DLSWarningEnabled", s.DLSWarningEnabled);
    out.flag(DataSection, "PollGetImagesEnabled", s.PollGetImagesEnabled);
    out.flag(DataSection, "PollGetClockingsEnabled", s.PollGetClockingsEnabled);
    platform::pumpEvents();

    writeExportSlots(out, s);
    platform::pumpEvents();

    out.flag(DataSection, "EmailNotificationEnabled", s.EmailNotificationEnabled);
    writeMailRecipients(out, s);
    out.text(DataSection, "EmailFrom", s.EmailFrom);
    out.text(DataSection, "EmailServerName", s.EmailServerName);
    out.text(DataSection, "EmailServerPort", s.EmailServerPort);
    out.text(DataSection, "EmailNotificationMethod", s.EmailNotificationMethod);
    out.text(DataSection, "EmailReNotifySetting", s.EmailReNotifySetting);
    out.text(DataSection, "EmailReArmSetting", s.EmailReArmSetting);
    out.text(DataSection, "EmailWatchDogDelay", s.EmailWatchDogDelay);
    out.text(DataSection, "RepeatMin", s.RepeatMin);
    out.text(DataSection, "RepeatContMin", s.RepeatContMin);
    out.flag(DataSection, "RepeatEnabled", s.RepeatEnabled);
    out.flag(DataSection, "UpdateEmployeeTxtEnabled", s.UpdateEmployeeTxtEnabled);
    out.text(DataSection, "RepeatTime", QString());
    out.text(DataSection, "LocalTimeZone", s.LocalTimeZone);
    out.wholeNumber(DataSection, "CleanupOlderThanDays", s.CleanupOlderThanDays);
    out.wholeNumber(DataSection, "MaxLogSize", s.MaxLogSize);
    out.text(DataSection, "AppUpdateURL", s.AppUpdateURL);
    platform::pumpEvents();

    QString reason;
    if (!writeClocksSection(app, out, reason)) {
        failure = QStringLiteral("KVDClock.ini was not saved: ") + reason;
        return false;
    }

    writeRepeatListsAndSlots(out, s);
    platform::pumpEvents();

    writeTimeZoneSection(out, app.TimeZoneTable, app.TimeZoneReadStoppedEarly);

    out.text(DetailsSection, "VersionLastUsed", strRunningVersion());
    out.text(DetailsSection, "VersionLastTimeZoneDetails", s.VersionLastTimeZoneDetails);
    platform::pumpEvents();

    writeFaceTerminalKeys(out, s);
    writeFunctionKeys(out, s);
    writeExtDbSettings(app, out, app.ExtDbSettings);

    if (out.failed() || !batch.commit(reason)) {
        failure = QStringLiteral("KVDClock.ini was not saved: ") +
                  (out.failed() ? out.failure() : reason);
        return false;
    }
    return true;
}

} // namespace kl::settings
