/*
 * Prepares a first start. blnCheckDirectoryExistence creates the program folders, and only when
 * KVDClock.ini is absent does it check for the desktop product, make key material, scramble the
 * default command profile and write a default settings file atomically with owner-only
 * permissions. defaultSettingsFile assembles that file's text, and zoneLines fills its time zone
 * section with one daylight-saving season worked out from today's date. onlyFirstRunClock
 * recognises the single clock that file puts in place, and every failure is reported under one
 * form and function name.
 */
#include "settings/first_run.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include "base/error_numbers.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "settings/desktop_product.h"
#include "settings/ini_access.h"
#include "settings/key_material.h"
#include "settings/running_version.h"
#include "settings/scrambler.h"
#include "state/app_context.h"

namespace kl::settings {

namespace {

// POSIX mode 0600: only the owner may read and write, as the file holds scrambled values and the
// key fingerprint.
constexpr mode_t SettingsFileMode = 0600;

// Each parent is listed before its children, so Logs is made before its two subfolders.
constexpr const char* ProgramFolders[] = {"Reports", "Archive", "Logs", "Logs/General Logs",
                                          "Logs/External DataBase Logs"};

// One row of the zone section: the daylight-saving flag, the offset text and the name, written as
// they stand.
struct FirstRunZone {
    const char* daylightSaving;
    const char* offset;
    const char* name;
};

// Unlike the built-in zones of a file without zones, Perth and Auckland start here without
// daylight saving.
constexpr FirstRunZone FirstRunZones[] = {
    {"1", "GMT+10:00", "Melbourne"}, {"1", "GMT+10:00", "Sydney"}, {"1", "GMT+10:00", "Adelaide"},
    {"0", "GMT+10:00", "Brisbane"},  {"0", "GMT+08:00", "Perth"},  {"1", "GMT+10:00", "Canberra"},
    {"0", "GMT+09:30", "Darwin"},    {"1", "GMT+10:00", "Hobart"}, {"0", "GMT+12:00", "Auckland"},
    {"0", "GMT+08:00", "Hong Kong"},
};

// Steps back from 31 March to the first Sunday and stops at 25, because the last Sunday always
// falls between the 25th and the 31st; if the 31st is a Wednesday, the day goes 31, 30, 29, 28 and
// 28 is returned.
int lastSundayOfMarch(int year) {
    int day = 31;
    while (day > 25 && QDate(year, 3, day).dayOfWeek() != Qt::Sunday)
        --day;
    return day;
}

QStringList zoneLines(const QDate& today) {
    // From January to March the season began the previous October, so it starts last year; from
    // April on it starts this year. A February date in year Y therefore gives "01-Oct-(Y-1),<last
    // Sunday>-Mar-Y".
    const int startYear = today.month() <= 3 ? today.year() - 1 : today.year();
    const int endYear = startYear + 1;
    const QString dates = QStringLiteral("01-Oct-%1,%2-Mar-%3")
                              .arg(startYear)
                              .arg(lastSundayOfMarch(endYear))
                              .arg(endYear);
    QStringList lines;
    // Keys are numbered from 0 in table order, so Melbourne is key 0, the zone the default file
    // selects with LocalTimeZone=0.
    int key = 0;
    for (const FirstRunZone& zone : FirstRunZones) {
        // For example, key 4 gives "4=0,GMT+08:00,Perth," followed by the two season dates.
        lines << QStringLiteral("%1=%2,%3,%4,%5")
                     .arg(key++)
                     .arg(QLatin1String(zone.daylightSaving), QLatin1String(zone.offset),
                          QLatin1String(zone.name), dates);
    }
    return lines;
}

void report(state::AppContext& app, qint64 number, const QString& description) {
    app.reporter.subReportError(false, QStringLiteral("frmComms"),
                                QStringLiteral("blnCheckDirectoryExistence()"), QString(), number,
                                description);
}

void checkDesktopProduct(state::AppContext& app) {
    // Reset first, so an absent product, or one that keeps its data through ODBC, leaves
    // DatabaseFound false.
    app.settings.DatabaseFound = false;
    if (!desktopProductInstalled())
        return;
    const QString odbc = strGetTempovantIniFileDetail(app, QStringLiteral("Database"),
                                                      QStringLiteral("ODBCEnabled"));
    // An empty value or "No" in any case lets the folder be used; any other value returns with
    // DatabaseFound still false.
    if (!odbc.isEmpty() && odbc.compare(QLatin1String("No"), Qt::CaseInsensitive) != 0)
        return;
    app.settings.DatabaseFound = true;
    app.settings.DatabaseFolder = desktopProductDatabaseFolder(app);
}

bool writeDefaultSettingsFile(state::AppContext& app, QString& failure) {
    // Key material must exist before scrambling, and its fingerprint is written into the file.
    if (!loadKeyMaterial(app.profiles, app.keys, failure, NewKeyFile::KeysOfItsOwn))
        return false;
    const QString commands =
        strEncryptXOR(app.reporter, app.keys.ScramblerKey, DefaultCommandProfile);
    // An empty result is treated as a failed scramble.
    if (commands.isEmpty()) {
        failure = QStringLiteral("the command profile could not be scrambled");
        return false;
    }
    // The product's folder becomes the data folder only when it can serve as one.
    const QString databaseFolder =
        app.settings.DatabaseFound && isUsableDataFolder(app.settings.DatabaseFolder)
            ? app.settings.DatabaseFolder
            : QString();
    // The file is replaced atomically, so a failed write leaves no partial settings file behind.
    return platform::replaceFileAtomically(kvdClockIniPath(),
                                           defaultSettingsFile(platform::Clock::today(), commands,
                                                               databaseFolder,
                                                               keyFingerprint(app.keys)),
                                           SettingsFileMode, failure);
}

} // namespace

QByteArray defaultSettingsFile(const QDate& today, const QString& scrambledCommands,
                               const QString& databaseFolder, const QString& keyFingerprint) {
    QStringList lines = {
        QStringLiteral("[DETAILS]"),
        QStringLiteral("Version=") + strRunningVersion(),
        QStringLiteral("Created=") + QLocale::c().toString(today, QStringLiteral("dd-MMM-yyyy")) +
            QStringLiteral(" 00:00:00"),
        KeyFingerprintName + QLatin1Char('=') + keyFingerprint,
        SetupWizardPendingName + QStringLiteral("=True"),
        QString(),
        QStringLiteral("[DATA]"),
        QStringLiteral("Commands=") + scrambledCommands,
        QStringLiteral("LocalIP=0.0.0.0"),
        QStringLiteral("RepeatMin = 10"),
        QStringLiteral("RepeatEnabled = 0"),
        QStringLiteral("RepeatOptions="),
        QStringLiteral("RepeatEvents="),
        QStringLiteral("RepeatTime="),
        QStringLiteral("ModemPort=1"),
        QStringLiteral("ModemType=0"),
        QStringLiteral("ModemInit=ATE0X0Q0&G0&P1N0V1&K0&D0S37=9S38=0"),
        QStringLiteral("UpdateEmployeeTxtEnabled = 0"),
        QStringLiteral("LocalTimeZone=0"),
        QStringLiteral("LegacySiteUnitEnabled=0"),
    };
    // The lock and slot 0's folder are written only when writeDefaultSettingsFile found a usable
    // product folder.
    if (!databaseFolder.isEmpty()) {
        lines << QStringLiteral("LockPrimaryExportToTempovant = True")
              << QStringLiteral("ClockImportExportDir0=") + databaseFolder;
    }
    lines << QString() << QStringLiteral("[COMMS]") << QStringLiteral("ComPort=1")
          << QStringLiteral("ComSpeed=9600") << QString() << QStringLiteral("[CLOCKS]")
          << QStringLiteral("Clock0=1,1,E,N,3,192.168.1.250,NA,NA,1,0,0,NA") << QString()
          << QString() << QStringLiteral("[TIMEZONE_DETAILS]") << zoneLines(today) << QString()
          << QStringLiteral("[EXTERNAL_DATABASE_DETAILS]") << QStringLiteral("Enabled=0")
          << QStringLiteral("ConnectionType=") << QStringLiteral("ODBC_DSN=")
          << QStringLiteral("MaxBulkWriteSize=0");
    // Writes six pairs numbered 0 to 5, each with an empty time and the slot switched off.
    for (int slot = 0; slot < 6; ++slot) {
        lines << QStringLiteral("ReadProfileTime%1=").arg(slot)
              << QStringLiteral("ReadProfileEnabled%1=0").arg(slot);
    }
    lines << QStringLiteral("DevMode=0") << QStringLiteral("DBAuditLogTransactions=1")
          << QStringLiteral("DBAppLogEnabled=0") << QStringLiteral("ConsumerKey=")
          << QStringLiteral("ConsumerSecrete=") << QStringLiteral("APIEndPointURL=");
    // Lines are joined with CRLF plus a final CRLF, then encoded as Latin-1 bytes.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

bool onlyFirstRunClock(const std::vector<model::ClockRecord>& clocks) {
    // Any count other than one means clocks were added or removed.
    if (clocks.size() != 1)
        return false;
    const model::ClockRecord& clock = clocks.front();
    // Compares the trimmed fields with the Clock0 line of the default file; the connection type is
    // compared in any case, and the device family must be Legacy.
    return clock.SiteNumber.trimmed() == QStringLiteral("1") &&
           clock.ClockNumber.trimmed() == QStringLiteral("1") &&
           clock.IPAddress.trimmed() == QStringLiteral("192.168.1.250") &&
           clock.ConnectionType.trimmed().compare(QStringLiteral("N"), Qt::CaseInsensitive) == 0 &&
           clock.DeviceFamily == model::DeviceFamily::Legacy;
}

bool blnCheckDirectoryExistence(state::AppContext& app, QString* reason) {
    QString failure;
    const auto fail = [&](const QString& text) {
        report(app, base::ErrorNumber::PathFileAccess, text);
        if (reason)
            *reason = text;
        return false;
    };
    // The folders are made on every call, before the file check, so a missing log folder is
    // recreated even when the settings file exists.
    for (const char* folder : ProgramFolders) {
        if (!platform::makePrivateFolder(platform::programPath(QLatin1String(folder)), &failure))
            return fail(failure);
    }
    // An existing settings file ends the first-run work; its contents are not checked here.
    if (QFile::exists(kvdClockIniPath()))
        return true;
    checkDesktopProduct(app);
    if (!writeDefaultSettingsFile(app, failure))
        return fail(QStringLiteral("the default KVDClock.ini could not be written: ") + failure);
    // Both flags are set only after the file was written.
    app.FirstRunPending = true;
    app.SettingsFileCreatedThisRun = true;
    return true;
}

} // namespace kl::settings
