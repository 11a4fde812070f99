/*
 * Benchmarks reading, writing and the save-and-read-back chain on a large KVDClock.ini.
 * SettingsHome builds the file once per benchmark in a temporary directory and points the
 * program's home environment variable at it, so the settings functions resolve their paths there.
 * Each benchmark then times its loop with the Google Benchmark library. A run is skipped with an
 * error when a read or write fails, or when the clock or zone tables come back short. The
 * first-time load builds a new AppContext on each iteration, while the other benchmarks reuse one
 * context.
 */
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/credential_crypt.h"
#include "settings/settings_cycle.h"
#include "settings/settings_file.h"
#include "state/app_context.h"

namespace {

// The file builder and the checks after each load both use these counts, so changing one changes
// both.
constexpr int ClockCount = 500;
constexpr int ZoneCount = 50;

// A KVDClock.ini as a long-running site has it: every [DETAILS] and [DATA] key, 500 clocks
// with stored credentials, a time-zone table and the external database section.
QByteArray bigSettingsFile(kl::state::AppContext& app) {
    // The DETAILS section comes first with fixed values, followed by the DATA header that the
    // loops below fill.
    QByteArray text = "[DETAILS]\r\nVersion=1.0.0\r\nAppWidth=12000\r\nAppHeight=8000\r\n"
                      "TimeZoneUpdateMethod=1\r\nTimeZoneUpdatePeriod=2\r\n"
                      "TimeZoneUpdateDone=11/12/2026 09:30:00\r\nVersionLastUsed=1.0.0\r\n"
                      "VersionLastTimeZoneDetails=1.0\r\n\r\n[DATA]\r\n";
    // Every key in this list is given the same value, 12, whatever the key holds.
    const char* dataKeys[] = {"Commands",
                              "LocalIP",
                              "LocalIPPort",
                              "RemoteIPPort",
                              "ModemPort",
                              "ModemBand",
                              "NewBioImageAction",
                              "PaginationSize",
                              "MaxEmployeeCardLength",
                              "RemoteRelayChannel",
                              "RemoteRelayPeriodInMin",
                              "ModemType",
                              "ModemModel",
                              "ModemInit",
                              "LockoutEnabled",
                              "CreateZeoLengthExportsEnabled",
                              "LockPrimaryExportToTempovant",
                              "AuditLogEnabled",
                              "LogGeneralApplication",
                              "LogGeneralErrors",
                              "LegacySiteUnitEnabled",
                              "R7LegacyJobCostingEnabled",
                              "SettingConfigKey",
                              "SettingBioKey",
                              "CommsIntegrityCheckEbabled",
                              "MaintenanceOnExit",
                              "AutoDHCP",
                              "FactorySettings",
                              "GPRS_APN",
                              "GPRS_Port",
                              "GPRS_UserName",
                              "GPRS_PassWord",
                              "BiometricsEnabled",
                              "DLSWarningEnabled",
                              "PollGetImagesEnabled",
                              "PollGetClockingsEnabled",
                              "EmailNotificationEnabled",
                              "EmailFrom",
                              "EmailServerName",
                              "EmailServerPort",
                              "EmailNotificationMethod",
                              "EmailReNotifySetting",
                              "EmailReArmSetting",
                              "EmailWatchDogDelay",
                              "RepeatMin",
                              "RepeatContMin",
                              "RepeatEnabled",
                              "UpdateEmployeeTxtEnabled",
                              "RepeatTime",
                              "LocalTimeZone",
                              "CleanupOlderThanDays",
                              "MaxLogSize",
                              "AppUpdateURL",
                              "RepeatOptions",
                              "RepeatContinuousCommands",
                              "RepeatEvents",
                              "UniUbi_DeviceHeartbeatURL",
                              "UniUbi_TaskInterfaceURL",
                              "UniUbi_TaskProcessingResultURL",
                              "UniUbi_IdentifyCallbackURL",
                              "UniUbi_RegisterFaceCallbackURL",
                              "UniUbi_RegisterCardCallbackURL",
                              "UniUbi_RecParaSuccessVoice"};
    for (const char* key : dataKeys)
        text += QByteArray(key) + "=12\r\n";
    // Each per-slot key is written five times with the suffix 0 to 4, for example ClientID0 to
    // ClientID4, all with the same path value.
    const char* slotKeys[] = {
        "TransFileFormat",   "ClockImportExportDir", "ClientID",     "ClientName",
        "ServerID",          "ContactName",          "ContactEmail", "ContactPhone",
        "ADPTestMode",       "NotesEnabled",         "EmailTo",      "EmailToEnabled",
        "FunctionKeyEnabled"};
    for (int n = 0; n < 5; ++n) {
        for (const char* key : slotKeys)
            text += QByteArray(key) + QByteArray::number(n) + "=/srv/payroll/export\r\n";
    }
    // Six repeat profiles are written. For n = 3 this gives RepeatProfileEnabled3=True and
    // RepeatProfileTime3=09:03. Joining "09:0" with one digit yields a two-digit minute only while
    // n stays below 10.
    for (int n = 0; n < 6; ++n) {
        text += "RepeatProfileEnabled" + QByteArray::number(n) + "=True\r\n";
        text +=
            "RepeatProfileTime" + QByteArray::number(n) + "=09:0" + QByteArray::number(n) + "\r\n";
    }
    text += "\r\n[CLOCKS]\r\n";
    // The user and password are each encrypted once with this context's keys, and the same hex is
    // reused on all 500 clock lines.
    const QByteArray user = kl::settings::strEncryptAES(app.keys, app.log, "admin").toLatin1();
    const QByteArray password =
        kl::settings::strEncryptAES(app.keys, app.log, "quintain").toLatin1();
    for (int i = 0; i < ClockCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "Clock" + n + "=" + QByteArray::number(i / 100 + 1) + "," + n + ",E,N,10,10.0." +
                QByteArray::number(i / 250) + "." + QByteArray::number(i % 250) +
                ",NA,1,1,0,0,Clock number " + n + ",3,clock" + n + ".site.invalid,SN" + n + ",80," +
                user + "," + password + ",1,1,1,0,0,0\r\n";
    }
    text += "\r\n[TIMEZONE_DETAILS]\r\n";
    // Fifty zone lines keyed 0 to 49, all with the same offset and dates and differing only in
    // their name.
    for (int i = 0; i < ZoneCount; ++i)
        text += QByteArray::number(i) + "=1,GMT+10:00,Zone " + QByteArray::number(i) +
                ",01-Oct-2026,28-Mar-2027\r\n";
    // The closing section has the external database turned off.
    text += "\r\n[EXTERNAL_DATABASE_DETAILS]\r\nEnabled=0\r\nConnectionType=-NOT USED-\r\n";
    return text;
}

class SettingsHome {
public:
    // Sets the home variable before the AppContext and the file are created, so both resolve their
    // paths in the temporary directory. Later benchmarks replace the variable with their own
    // directory.
    SettingsHome() {
        qputenv("KESTRELINK_HOME", m_home.path().toLocal8Bit());
        kl::state::AppContext app;
        QFile file(m_home.filePath("KVDClock.ini"));
        file.open(QIODevice::WriteOnly);
        file.write(bigSettingsFile(app));
    }

private:
    // The directory lives as long as the SettingsHome, which is one benchmark function;
    // QTemporaryDir deletes it and the file on destruction.
    QTemporaryDir m_home;
};

// A load as at start: the file has not been parsed yet.
void LoadSettingsFirstTime(benchmark::State& state) {
    SettingsHome home;
    // A new context on every iteration means every pass parses the file from scratch. A failure or
    // a clock count other than 500 skips the run.
    for (auto _ : state) {
        kl::state::AppContext app;
        QString failure;
        if (!kl::settings::readSettingsFile(app, failure) || app.ClockTable.size() != ClockCount)
            state.SkipWithError(qPrintable(failure));
    }
}
BENCHMARK(LoadSettingsFirstTime)->Unit(benchmark::kMillisecond);

// A reload after a save, with the parsed copy still current.
void ReloadSettings(benchmark::State& state) {
    SettingsHome home;
    kl::state::AppContext app;
    QString failure;
    // The first iteration reads the file; later iterations time the reload with the context
    // already holding what it read.
    for (auto _ : state) {
        if (!kl::settings::readSettingsFile(app, failure))
            state.SkipWithError(qPrintable(failure));
    }
}
BENCHMARK(ReloadSettings)->Unit(benchmark::kMillisecond);

// A save of every key and clock: one atomic replacement of the file.
void SaveSettings(benchmark::State& state) {
    SettingsHome home;
    kl::state::AppContext app;
    QString failure;
    // One read before timing, so each timed save writes the full set of keys and clocks that were
    // loaded.
    kl::settings::readSettingsFile(app, failure);
    for (auto _ : state) {
        if (!kl::settings::writeSettingsFile(app, failure))
            state.SkipWithError(qPrintable(failure));
    }
}
BENCHMARK(SaveSettings)->Unit(benchmark::kMillisecond);

// What every settings window runs on Save: the whole file written, read back and fixed up.
void SaveAndReadBack(benchmark::State& state) {
    SettingsHome home;
    kl::state::AppContext app;
    // Loads through the start-up path so that the loop begins from full clock and zone tables.
    kl::settings::blnReadIniFiles(app);
    for (auto _ : state) {
        // After each save and read-back, the context must report no load failure and hold all 500
        // clocks and 50 zones.
        kl::settings::subWriteIniAndReadBackIn(app);
        if (app.SettingsLoadFailed || app.ClockTable.size() != ClockCount ||
            app.TimeZoneTable.size() != ZoneCount)
            state.SkipWithError("the settings did not come back whole");
    }
}
BENCHMARK(SaveAndReadBack)->Unit(benchmark::kMillisecond);

} // namespace
