/*
 * Builds the one ordered list of [DETAILS] and [DATA] key entries that the settings load and save
 * walk. Each entry ties a key name to a field of the settings record, with its default and any
 * clean-up of the stored text. Plain keys are listed in place. Keys repeated per slot (exports,
 * mail recipients, daily repeat times, function keys) come from loops that push one entry per slot
 * index. Some entries carry an afterWrite action, set on the last key of a block so that it runs
 * once that block is written. settingsKeys builds the list once and hands out a read-only view of
 * it.
 */
#include "settings/settings_key_table.h"

#include <vector>

#include "model/clock_record.h"
#include "settings/export_keys.h"
#include "settings/running_version.h"
#include "settings/settings_key_rules.h"

namespace kl::settings {

namespace {

using K = KeysOf<model::SettingsRecord>;
using S = model::SettingsRecord;

QString portalUrl(const char* path) {
    return QStringLiteral("https://") + DefaultFaceTerminalPortalHost + QLatin1String(path);
}

// Gives the value RepeatTime is saved with: an empty text, so the older key stays in the file but
// holds nothing.
QString nothing() {
    return QString();
}

// Appends `more` to `keys`, each moved: a braced list would copy every entry, its readers and
// writers included, and this table is built at every program start.
template <class... More> void append(std::vector<K::Key>& keys, More&&... more) {
    // sizeof...(More) counts the entries in the pack, so one call grows the vector at most once,
    // however many entries are appended.
    keys.reserve(keys.size() + sizeof...(More));
    (keys.push_back(std::forward<More>(more)), ...);
}

void addExportSlots(std::vector<K::Key>& keys) {
    const QString& d = DataSection;
    for (int n = 0; n < model::ExportSlotCount; ++n) {
        // Ten entries per export slot, in this order, slot after slot. The format key has an empty
        // default and passes its stored text through exportFormatAsStored.
        keys.push_back(K::text(d, slotKey("TransFileFormat", n), K::slot(&S::TransFileFormat, n),
                               QString(), exportFormatAsStored));
        keys.push_back(
            K::folder(d, slotKey("ClockImportExportDir", n), K::slot(&S::ClockImportExportDir, n)));
        keys.push_back(K::text(d, slotKey("ClientID", n), K::slot(&S::ClientID, n)));
        keys.push_back(K::text(d, slotKey("ClientName", n), K::slot(&S::ClientName, n)));
        keys.push_back(K::text(d, slotKey("ServerID", n), K::slot(&S::ServerID, n)));
        keys.push_back(K::text(d, slotKey("ContactName", n), K::slot(&S::ContactName, n)));
        keys.push_back(K::text(d, slotKey("ContactEmail", n), K::slot(&S::ContactEmail, n)));
        keys.push_back(K::text(d, slotKey("ContactPhone", n), K::slot(&S::ContactPhone, n)));
        keys.push_back(K::flag(d, slotKey("ADPTestMode", n), K::slot(&S::ADPTestMode, n), false));
        keys.push_back(K::flag(d, slotKey("NotesEnabled", n), K::slot(&S::NotesEnabled, n), false));
    }
    // Marks the last slot's NotesEnabled entry, so PumpEvents runs once after the whole export
    // block is written, not after each slot.
    keys.back().afterWrite = AfterKeyWrite::PumpEvents;
}

void addMailRecipients(std::vector<K::Key>& keys) {
    for (int n = 0; n < model::EmailSlotCount; ++n) {
        // Each recipient's address entry is followed by its enabled flag, slot by slot. Every flag
        // defaults to off.
        keys.push_back(K::text(DataSection, slotKey("EmailTo", n), K::slot(&S::EmailTo, n)));
        keys.push_back(K::flag(DataSection, slotKey("EmailToEnabled", n),
                               K::slot(&S::EmailToEnabled, n), false));
    }
}

void addRepeatSlots(std::vector<K::Key>& keys) {
    for (int n = 0; n < model::RepeatSlotCount; ++n) {
        // Only slot 0 takes its default from the older RepeatTime key, through
        // legacyRepeatSlotEnabled. Every later slot starts off.
        keys.push_back(K::flag(DataSection, slotKey("RepeatProfileEnabled", n),
                               K::slot(&S::RepeatProfileEnabled, n),
                               n == 0 ? KeyDefault<bool>(legacyRepeatSlotEnabled) : false));
        // Slot 0's time comes from RepeatTime when there is one. Slot n after it defaults to
        // "09:0" followed by n, so slot 1 gets "09:01" and slot 2 gets "09:02". Every stored time
        // goes through storedTimeOfDay, so "02:30:00 PM" reads as "14:30".
        keys.push_back(K::text(DataSection, slotKey("RepeatProfileTime", n),
                               K::slot(&S::RepeatProfileTime, n),
                               n == 0 ? KeyDefault<QString>(firstRepeatSlotTime)
                                      : KeyDefault<QString>(QStringLiteral("09:0%1").arg(n)),
                               storedTimeOfDay));
    }
    // TimeZoneTable runs after the last slot's time key is written, once for the whole repeat
    // block.
    keys.back().afterWrite = AfterKeyWrite::TimeZoneTable;
}

void addFunctionKeys(std::vector<K::Key>& keys) {
    for (int n = 0; n < model::FunctionKeyCount; ++n) {
        // Unlike most flags here, every function key defaults to on.
        keys.push_back(K::flag(DataSection, slotKey("FunctionKeyEnabled", n),
                               K::slot(&S::FunctionKeyEnabled, n), true));
    }
}

// The list order is the save order, and a new file's line order. Each entry names its own section,
// so [DETAILS] and [DATA] keys can alternate in the list. The timezone [DETAILS] keys sit among
// [DATA] keys.
std::vector<K::Key> buildSettingsKeys() {
    const QString& t = DetailsSection;
    const QString& d = DataSection;
    std::vector<K::Key> keys;
    // Version is written as the running version and never read into the record.
    // LegacySiteUnitEnabled is wrapped in readAfterClocks because its default inspects the clocks
    // just loaded, so it must wait for the clock table. FactorySettings is writeOnly.
    // PollGetClockingsEnabled ends this block with PumpEvents.
    append(keys, K::writtenAs(t, "Version", strRunningVersion),
           K::decimal(t, "AppWidth", &S::AppWidth, 12000),
           K::decimal(t, "AppHeight", &S::AppHeight, 8000),

           K::text(d, "Commands", &S::Commands), K::text(d, "LocalIP", &S::LocalIP, "0.0.0.0"),
           K::text(d, "LocalIPPort", &S::LocalIPPort, "0"),
           K::text(d, "RemoteIPPort", &S::RemoteIPPort, "3001"),
           K::text(d, "ModemPort", &S::ModemPort, "1"), K::text(d, "ModemBand", &S::ModemBand, "0"),
           K::text(d, "NewBioImageAction", &S::NewBioImageAction, "0"),
           K::text(d, "PaginationSize", &S::PaginationSize, "50"),
           K::text(d, "MaxEmployeeCardLength", &S::MaxEmployeeCardLength, "15"),
           K::text(d, "RemoteRelayChannel", &S::RemoteRelayChannel, "0"),
           K::text(d, "RemoteRelayPeriodInMin", &S::RemoteRelayPeriodInMin, "03"),

           K::text(t, "TimeZoneUpdateMethod", &S::TimeZoneUpdateMethod, "1"),
           K::text(t, "TimeZoneUpdatePeriod", &S::TimeZoneUpdatePeriod, "2"),
           K::text(t, "TimeZoneUpdateDone", &S::TimeZoneUpdateDone, generalDateTimeNow),

           K::text(d, "ModemType", &S::ModemType, "0"),
           K::text(d, "ModemModel", &S::ModemModel, "0"),
           K::text(d, "ModemInit", &S::ModemInit, "AT"),
           K::flag(d, "LockoutEnabled", &S::LockoutEnabled, false),
           K::flag(d, "CreateZeoLengthExportsEnabled", &S::CreateZeoLengthExportsEnabled, true),
           K::flag(d, "LockPrimaryExportToTempovant", &S::LockPrimaryExportToTempovant, false),
           K::flag(d, "AuditLogEnabled", &S::AuditLogEnabled, false),
           K::flag(d, "LogGeneralApplication", &S::LogGeneralApplication, false),
           K::flag(d, "LogGeneralErrors", &S::LogGeneralErrors, false),
           K::readAfterClocks(K::flag(d, "LegacySiteUnitEnabled", &S::LegacySiteUnitEnabled,
                                      clocksAddressedBeyondOneDotOne)),
           K::flag(d, "R7LegacyJobCostingEnabled", &S::R7LegacyJobCostingEnabled, false),
           K::text(d, "SettingConfigKey", &S::SettingConfigKey, "0", trimmedText),
           K::text(d, "SettingBioKey", &S::SettingBioKey, "0", trimmedText),
           K::flag(d, "CommsIntegrityCheckEbabled", &S::CommsIntegrityCheckEbabled, true),
           K::flag(d, "MaintenanceOnExit", &S::MaintenanceOnExit, true),
           K::flag(d, "AutoDHCP", &S::AutoDHCP, true),
           K::writeOnly(K::flag(d, "FactorySettings", &S::FactorySettings, false)),
           K::text(d, "GPRS_APN", &S::GPRS_APN, DefaultGprsAccessPoint),
           K::text(d, "GPRS_Port", &S::GPRS_Port, "10000"),
           K::text(d, "GPRS_UserName", &S::GPRS_UserName, "tempovant"),
           // Also read as "GPRS_Password": key names match in any letter case.
           K::scrambled(d, "GPRS_PassWord", &S::GPRS_Password, defaultGprsPassword),
           K::flag(d, "BiometricsEnabled", &S::BiometricsEnabled, false),
           K::flag(d, "DLSWarningEnabled", &S::DLSWarningEnabled, false),
           K::flag(d, "PollGetImagesEnabled", &S::PollGetImagesEnabled, true),
           K::then(AfterKeyWrite::PumpEvents,
                   K::flag(d, "PollGetClockingsEnabled", &S::PollGetClockingsEnabled, true)));
    // Export slots follow directly, so their keys come after the GPRS and polling keys in the
    // file.
    addExportSlots(keys);

    keys.push_back(K::flag(d, "EmailNotificationEnabled", &S::EmailNotificationEnabled, false));
    // The master notification flag is pushed first, so it precedes every recipient slot.
    addMailRecipients(keys);
    // Each timingCodeKey entry stores the code and fills the matching seconds or minutes field
    // from its table. RepeatTime is written as empty here, after the daily slots' defaults may
    // have read it at load. A stored AppUpdateURL naming the former host is moved to the update
    // host, and ClockTable runs once it is written.
    append(keys, K::text(d, "EmailFrom", &S::EmailFrom, DefaultAlarmSender),
           K::text(d, "EmailServerName", &S::EmailServerName),
           K::text(d, "EmailServerPort", &S::EmailServerPort, "25"),
           K::text(d, "EmailNotificationMethod", &S::EmailNotificationMethod, "1"),
           timingCodeKey("EmailReNotifySetting", &S::EmailReNotifySetting, &S::EmailReNotifySeconds,
                         ReNotifySeconds),
           timingCodeKey("EmailReArmSetting", &S::EmailReArmSetting, &S::EmailReArmSeconds,
                         ReArmSeconds),
           timingCodeKey("EmailWatchDogDelay", &S::EmailWatchDogDelay, &S::EmailWatchDogMinutes,
                         WatchDogMinutes),
           K::text(d, "RepeatMin", &S::RepeatMin, "30"),
           K::text(d, "RepeatContMin", &S::RepeatContMin, "1"),
           K::flag(d, "RepeatEnabled", &S::RepeatEnabled, false),
           K::flag(d, "UpdateEmployeeTxtEnabled", &S::UpdateEmployeeTxtEnabled, false),
           // The older single daily time: read by the first daily slot, stored empty.
           K::writtenAs(d, "RepeatTime", nothing),
           K::text(d, "LocalTimeZone", &S::LocalTimeZone, localZoneFromLegacyState),
           K::wholeNumber16(d, "CleanupOlderThanDays", &S::CleanupOlderThanDays, "30"),
           K::wholeNumber16(d, "MaxLogSize", &S::MaxLogSize, "100"),
           K::then(AfterKeyWrite::ClockTable, K::text(d, "AppUpdateURL", &S::AppUpdateURL,
                                                      DefaultAppUpdateURL, currentAppUpdateUrl)),

           K::text(d, "RepeatOptions", &S::RepeatOptions),
           K::text(d, "RepeatContinuousCommands", &S::RepeatContinuousCommands),
           K::text(d, "RepeatEvents", &S::RepeatEvents));
    // The daily slots come after RepeatEvents, so the older RepeatTime key precedes them in the
    // file.
    addRepeatSlots(keys);

    // VersionLastUsed is always saved as the running version. The six face-terminal callback
    // addresses default to portal paths built from DefaultFaceTerminalPortalHost.
    append(
        keys, K::writtenAs(t, "VersionLastUsed", strRunningVersion),
        K::then(AfterKeyWrite::PumpEvents,
                K::text(t, "VersionLastTimeZoneDetails", &S::VersionLastTimeZoneDetails, "1.0")),

        K::text(d, "UniUbi_DeviceHeartbeatURL", &S::UniUbi_DeviceHeartbeatURL,
                portalUrl("/UniUbi_API/rest/Uface/DeviceHeartBeat")),
        K::text(d, "UniUbi_TaskInterfaceURL", &S::UniUbi_TaskInterfaceURL,
                portalUrl("/UniUbi_API/rest/Uface/TaskInterface")),
        K::text(d, "UniUbi_TaskProcessingResultURL", &S::UniUbi_TaskProcessingResultURL,
                portalUrl("/UniUbi_API/rest/Uface/TaskResult")),
        K::text(d, "UniUbi_IdentifyCallbackURL", &S::UniUbi_IdentifyCallbackURL,
                portalUrl("/UniUbi_API/rest/Uface/IdentifyCallBack")),
        K::text(d, "UniUbi_RegisterFaceCallbackURL", &S::UniUbi_RegisterFaceCallbackURL,
                portalUrl("/UniUbi_API/rest/Uface/FaceRegister")),
        K::text(d, "UniUbi_RegisterCardCallbackURL", &S::UniUbi_RegisterCardCallbackURL,
                portalUrl("/UniUbi_API/rest/Uface/CardRegister")),
        K::text(d, "UniUbi_RecParaSuccessVoice", &S::UniUbi_RecParaSuccessVoice, "Welcome {name}"),
        K::text(d, "CloudPresetHostDEV", &S::CloudPresetHostDEV, "dev.kestrelink.invalid"),
        K::text(d, "CloudPresetHostQA", &S::CloudPresetHostQA, "qa.kestrelink.invalid"),
        K::text(d, "CloudPresetHostMY", &S::CloudPresetHostMY, "my.kestrelink.invalid"));
    // Function keys follow the cloud preset hosts.
    addFunctionKeys(keys);

    // readOnly entries are loaded but not written by the save, so a dealer's edited name and
    // slogan stay in the file as they are.
    append(
        keys, K::readOnly(K::text(d, "DealerName_Velda", &S::DealerName_Velda, "Velda")),
        K::readOnly(K::text(d, "DealerSlogan_Velda", &S::DealerSlogan_Velda, "Work Made Better")));
    return keys;
}

} // namespace

std::span<const SettingsKey<model::SettingsRecord>> settingsKeys() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe. The vector lives until the program ends, so the returned span never dangles.
    static const std::vector<K::Key> keys = buildSettingsKeys();
    return keys;
}

} // namespace kl::settings
