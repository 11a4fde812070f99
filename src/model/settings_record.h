#pragma once

#include <array>

#include <QString>

namespace kl::model {

// Slot counts of the indexed key families (EmailTo0 to EmailTo4 and so on).
constexpr int ExportSlotCount = 5;
constexpr int EmailSlotCount = 5;
constexpr int RepeatSlotCount = 6;
constexpr int FunctionKeyCount = 5;
constexpr int CommandEnabledCount = 27;

// The [DETAILS] and [DATA] settings of KVDClock.ini in memory, one field per key, named by
// the key (with the key's own spelling), plus a few run-time values that are never stored.
// One instance lives for the whole process (in the application context); it starts zeroed
// and every settings load fills it. The zeroes are only the state before the first load: what
// a missing or empty key gives is its default in the settings key table
// (settings/settings_key_table.cpp), the one place each key is read, written and defaulted.
struct SettingsRecord {
    bool R7LegacyJobCostingEnabled = false;
    bool LegacySiteUnitEnabled = false;
    bool DatabaseFound = false; // run-time: Tempovant.ini was found at the last load
    bool LockPrimaryExportToTempovant = false;
    bool RegionMappingEnabled = false; // run-time: every load clears it
    bool AuditLogEnabled = false;
    bool LogGeneralErrors = false;
    bool LogGeneralApplication = false;
    bool ResyncPending = false;     // run-time: owned by the settings hub and the repeat timer
    bool ExportPathProblem = false; // run-time: the export folder check
    bool DLSWarningEnabled = false;
    bool MaintenanceOnExit = false;
    bool BiometricsEnabled = false;
    bool FactorySettings = false;
    bool PollGetImagesEnabled = false;
    bool PollGetClockingsEnabled = false;
    bool AutoDHCP = false;
    qint32 CleanupOlderThanDays = 0;
    qint32 MaxLogSize = 0;
    bool CommsIntegrityCheckEbabled = false;
    bool LockoutEnabled = false;
    bool CreateZeoLengthExportsEnabled = false;
    bool UpdateEmployeeTxtEnabled = false;
    bool EmailNotificationEnabled = false;
    QString SettingConfigKey;
    QString SettingBioKey;
    QString Version;
    QString EmailNotificationMethod;
    QString EmailReNotifySetting;
    qint32 EmailReNotifySeconds = 0; // run-time, from EmailReNotifySetting
    QString EmailReArmSetting;
    qint32 EmailReArmSeconds = 0; // run-time, from EmailReArmSetting
    QString EmailWatchDogDelay;
    qint32 EmailWatchDogMinutes = 0; // run-time, from EmailWatchDogDelay
    std::array<QString, EmailSlotCount> EmailTo;
    std::array<bool, EmailSlotCount> EmailToEnabled{};
    QString EmailFrom;
    QString EmailServerName;
    QString EmailServerPort;
    bool RepeatEnabled = false;
    QString Commands;                                       // the command profile, held scrambled
    std::array<bool, CommandEnabledCount> CommandEnabled{}; // run-time: the dashboard's list
    std::array<QString, RepeatSlotCount> RepeatProfileTime;
    std::array<bool, RepeatSlotCount> RepeatProfileEnabled{};
    std::array<qint16, RepeatSlotCount> RepeatProfileState{}; // run-time: the repeat scheduler
    QString RepeatMin;
    QString RepeatContMin;
    QString RepeatOptions;
    QString RepeatContinuousCommands;
    QString RepeatEvents;
    std::array<QString, ExportSlotCount> ClockImportExportDir;
    std::array<QString, ExportSlotCount> TransFileFormat;
    std::array<QString, ExportSlotCount> ContactName;
    std::array<QString, ExportSlotCount> ContactEmail;
    std::array<QString, ExportSlotCount> ContactPhone;
    std::array<QString, ExportSlotCount> ServerID;
    std::array<QString, ExportSlotCount> ClientID;
    std::array<QString, ExportSlotCount> ClientName;
    std::array<bool, ExportSlotCount> ADPTestMode{};
    std::array<bool, ExportSlotCount> NotesEnabled{};
    std::array<bool, FunctionKeyCount> FunctionKeyEnabled{};
    QString ModemPort;
    QString LocalIP;
    QString LocalIPPort;
    QString PaginationSize;
    QString RemoteIPPort;
    QString GPRS_Port;
    QString GPRS_APN;
    QString GPRS_UserName;
    QString GPRS_Password;  // plain in memory, scrambled in the file
    QString DatabaseFolder; // run-time: the desktop product's database folder
    QString ModemType;
    QString ModemModel;
    QString ModemInit;
    QString ModemBand;
    QString NewBioImageAction;
    QString LocalTimeZone;
    QString VersionLastTimeZoneDetails;
    double AppHeight = 0;
    double AppWidth = 0;
    QString RemoteRelayPeriodInMin;
    QString RemoteRelayChannel;
    QString TimeZoneUpdateMethod;
    QString TimeZoneUpdatePeriod;
    QString TimeZoneUpdateDone;
    QString QAPath;
    QString AppUpdateURL;
    QString DealerName_Velda;
    QString DealerSlogan_Velda;
    QString MaxEmployeeCardLength;
    QString UniUbi_DeviceHeartbeatURL;
    QString UniUbi_TaskInterfaceURL;
    QString UniUbi_TaskProcessingResultURL;
    QString UniUbi_IdentifyCallbackURL;
    QString UniUbi_RegisterFaceCallbackURL;
    QString UniUbi_RegisterCardCallbackURL;
    QString UniUbi_RecParaSuccessVoice;
    // The cloud hosts behind the application settings window's presets "DEV", "QA" and "MY".
    QString CloudPresetHostDEV;
    QString CloudPresetHostQA;
    QString CloudPresetHostMY;

    bool operator==(const SettingsRecord&) const = default;
};

} // namespace kl::model
