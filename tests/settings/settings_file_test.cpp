/*
 * Tests how readSettingsFile and writeSettingsFile turn KVDClock.ini into the fields of an
 * AppContext and back, each test in a temporary program folder with a pinned clock and scripted
 * dialogs. A test writes the file's text, loads it and checks app.settings or the app's tables.
 * Often it then saves and reads the result back, either whole through readableSavedFile or one key
 * at a time through detail. The cases cover defaults and key order, how flag words and numbers are
 * read, old keys carried into new ones, a failed load that blocks the next save, lines the save
 * must keep, and the file's mode and failing writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>

#include "settings/ini_access.h"
#include "settings/running_version.h"
#include "settings/scrambler.h"
#include "settings/settings_file.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// Members are built in declaration order, so the folder, clock and dialogs exist before the
// AppContext is constructed, and each TEST_F gets a fresh set of all five.
class SettingsFile : public ::testing::Test {
protected:
    // KVDClock.ini as saved, with LF line ends (after checking every line ends in CRLF), the
    // running version as "<version>", the program folder as "<folder>" and each scrambled
    // value as "<scrambled " and the value it unscrambles to ">".
    QString readableSavedFile() {
        // fromLatin1 turns each byte into exactly one character, so scrambled values of any byte
        // reach strDecryptXOR unchanged.
        const QString text = QString::fromLatin1(folder.readFile("KVDClock.ini"));
        // Every LF must belong to a CRLF: for "a\r\nb\n" the counts are 1 and 2 and the check
        // fails, though the comparison that follows still runs.
        EXPECT_EQ(text.count("\r\n"), text.count('\n'));
        // A file ending in CRLF leaves an empty last element, which the join turns back into the
        // trailing LF the expected raw strings end with.
        QStringList lines = text.split("\r\n");
        for (QString& line : lines) {
            // A line without '=' gives -1, so key and value are both the whole line; section
            // headers and blank lines then match no key, and the equals > 0 test keeps them out of
            // the scrambled branch.
            const qsizetype equals = line.indexOf('=');
            const QString key = line.left(equals);
            const QString value = line.mid(equals + 1);
            // The fingerprint is masked whatever its value; a listed key with a value is shown
            // decoded with the context's scrambler key, and an empty one stays as "Key=".
            if (key == "KeyFingerprint")
                line = key + "=<key fingerprint>";
            else if (equals > 0 && ScrambledKeys.contains(key) && !value.isEmpty())
                line = key + "=<scrambled " +
                       strDecryptXOR(app.reporter, app.keys.ScramblerKey, value) + ">";
        }
        // Replacement runs after the join and hits every occurrence, so both Version and
        // VersionLastUsed become <version>, and a folder path inside a value, such as export slot
        // 0's folder, becomes <folder>.
        return lines.join('\n')
            .replace(strRunningVersion(), "<version>")
            .replace(folder.path(), "<folder>");
    }
    // The export slots' lines as a version-only file saves them.
    static QString exportSlotLines() {
        // Ten lines per slot, slots 0 to 4 one after another, fifty lines in all; only slot 0 gets
        // the TXT format and the program folder.
        QString lines;
        for (int n = 0; n < 5; ++n) {
            lines += QString("TransFileFormat%1=%2\n").arg(n).arg(n == 0 ? "TXT" : "-");
            lines += QString("ClockImportExportDir%1=%2\n").arg(n).arg(n == 0 ? "<folder>" : "");
            for (const char* key : {"ClientID", "ClientName", "ServerID", "ContactName",
                                    "ContactEmail", "ContactPhone"})
                lines += QString("%1%2=\n").arg(key).arg(n);
            lines += QString("ADPTestMode%1=False\nNotesEnabled%1=False\n").arg(n);
        }
        return lines;
    }
    // A scrambled key left out of this list would show its raw bytes in readableSavedFile and fail
    // the comparison.
    inline static const QStringList ScrambledKeys = {
        "GPRS_PassWord", "Commands", "ODBC_USER_PASSWORD", "ConsumerKey", "ConsumerSecrete"};

    // lastFailure is overwritten on every call with whatever the reader left in failure, so a
    // message printed after an assertion belongs to the latest load or save.
    bool load() {
        QString failure;
        const bool loaded = readSettingsFile(app, failure);
        lastFailure = failure;
        return loaded;
    }
    bool save() {
        QString failure;
        const bool saved = writeSettingsFile(app, failure);
        lastFailure = failure;
        return saved;
    }
    QString detail(const char* section, const char* key) {
        return strGetIniFileDetail(app, section, key);
    }

    kl::test::TempProgramFolder folder;
    // Defaults taken from the current time, such as TimeZoneUpdateDone and the season of the
    // built-in zones, come from this pinned time, so the expected text can hold them literally.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    QString lastFailure;
};

TEST_F(SettingsFile, RunningVersionIsThreePlainNumbers) {
    EXPECT_TRUE(QRegularExpression("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*)){2}$")
                    .match(strRunningVersion())
                    .hasMatch())
        << strRunningVersion().toStdString();
}

// A file holding only Version gives every default, and the save writes every key the tables know,
// each section in a fixed order.
TEST_F(SettingsFile, VersionOnlyFileLoadsEveryDefaultAndSavesEveryKeyInOrder) {
    folder.writeFile("KVDClock.ini", "[DETAILS]\r\nVersion=0.9.1\r\n");
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    const SettingsRecord& s = app.settings;
    EXPECT_EQ(s.VersionLastTimeZoneDetails, "1.0");
    EXPECT_EQ(s.TimeZoneUpdateMethod, "1");
    EXPECT_EQ(s.TimeZoneUpdatePeriod, "2");
    EXPECT_EQ(s.TimeZoneUpdateDone, "11/12/2026 09:30:00");
    EXPECT_EQ(s.CleanupOlderThanDays, 30);
    EXPECT_EQ(s.MaxLogSize, 100);
    EXPECT_EQ(s.AppHeight, 8000);
    EXPECT_EQ(s.AppWidth, 12000);
    EXPECT_FALSE(s.AuditLogEnabled);
    EXPECT_FALSE(s.LogGeneralApplication);
    EXPECT_FALSE(s.LogGeneralErrors);
    EXPECT_TRUE(s.MaintenanceOnExit);
    EXPECT_FALSE(s.DLSWarningEnabled);
    EXPECT_EQ(s.LocalTimeZone, "");
    EXPECT_FALSE(s.RegionMappingEnabled);
    EXPECT_EQ(s.MaxEmployeeCardLength, "15");
    EXPECT_EQ(s.AppUpdateURL, "update.kestrelink.invalid/Firmware/");
    EXPECT_EQ(s.DealerName_Velda, "Velda");
    EXPECT_EQ(s.DealerSlogan_Velda, "Work Made Better");
    EXPECT_TRUE(app.ClockTable.empty());

    ASSERT_TRUE(save()) << lastFailure.toStdString();
    // The saved file carries the running version, but the in-memory Version keeps the value loaded
    // from the file.
    EXPECT_EQ(app.settings.Version, "0.9.1");
    // The export slot block is spliced in between PollGetClockingsEnabled and
    // EmailNotificationEnabled; any reordered, added or dropped key shows as a mismatch here.
    EXPECT_EQ(readableSavedFile(), QString(R"([DETAILS]
Version=<version>
AppWidth=12000
AppHeight=8000
TimeZoneUpdateMethod=1
TimeZoneUpdatePeriod=2
TimeZoneUpdateDone=11/12/2026 09:30:00
VersionLastUsed=<version>
VersionLastTimeZoneDetails=1.0
KeyFingerprint=<key fingerprint>
[DATA]
Commands=
LocalIP=0.0.0.0
LocalIPPort=0
RemoteIPPort=3001
ModemPort=1
ModemBand=0
NewBioImageAction=0
PaginationSize=50
MaxEmployeeCardLength=15
RemoteRelayChannel=0
RemoteRelayPeriodInMin=03
ModemType=0
ModemModel=0
ModemInit=AT
LockoutEnabled=False
CreateZeoLengthExportsEnabled=True
LockPrimaryExportToTempovant=False
AuditLogEnabled=False
LogGeneralApplication=False
LogGeneralErrors=False
LegacySiteUnitEnabled=False
R7LegacyJobCostingEnabled=False
SettingConfigKey=0
SettingBioKey=0
CommsIntegrityCheckEbabled=True
MaintenanceOnExit=True
AutoDHCP=True
FactorySettings=False
GPRS_APN=internet
GPRS_Port=10000
GPRS_UserName=tempovant
GPRS_PassWord=<scrambled 80697>
BiometricsEnabled=False
DLSWarningEnabled=False
PollGetImagesEnabled=True
PollGetClockingsEnabled=True
)") + exportSlotLines() + R"(EmailNotificationEnabled=False
EmailTo0=
EmailToEnabled0=False
EmailTo1=
EmailToEnabled1=False
EmailTo2=
EmailToEnabled2=False
EmailTo3=
EmailToEnabled3=False
EmailTo4=
EmailToEnabled4=False
EmailFrom=kestrelink@alarms.kestrelink.invalid
EmailServerName=
EmailServerPort=25
EmailNotificationMethod=1
EmailReNotifySetting=0
EmailReArmSetting=0
EmailWatchDogDelay=0
RepeatMin=30
RepeatContMin=1
RepeatEnabled=False
UpdateEmployeeTxtEnabled=False
RepeatTime=
LocalTimeZone=
CleanupOlderThanDays=30
MaxLogSize=100
AppUpdateURL=update.kestrelink.invalid/Firmware/
RepeatOptions=
RepeatContinuousCommands=
RepeatEvents=
RepeatProfileEnabled0=False
RepeatProfileTime0=09:00
RepeatProfileEnabled1=False
RepeatProfileTime1=09:01
RepeatProfileEnabled2=False
RepeatProfileTime2=09:02
RepeatProfileEnabled3=False
RepeatProfileTime3=09:03
RepeatProfileEnabled4=False
RepeatProfileTime4=09:04
RepeatProfileEnabled5=False
RepeatProfileTime5=09:05
UniUbi_DeviceHeartbeatURL=https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/DeviceHeartBeat
UniUbi_TaskInterfaceURL=https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/TaskInterface
UniUbi_TaskProcessingResultURL=https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/TaskResult
UniUbi_IdentifyCallbackURL=https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/IdentifyCallBack
UniUbi_RegisterFaceCallbackURL=https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/FaceRegister
UniUbi_RegisterCardCallbackURL=https://portal.kestrelink.invalid/UniUbi_API/rest/Uface/CardRegister
UniUbi_RecParaSuccessVoice=Welcome {name}
CloudPresetHostDEV=dev.kestrelink.invalid
CloudPresetHostQA=qa.kestrelink.invalid
CloudPresetHostMY=my.kestrelink.invalid
FunctionKeyEnabled0=True
FunctionKeyEnabled1=True
FunctionKeyEnabled2=True
FunctionKeyEnabled3=True
FunctionKeyEnabled4=True
[TIMEZONE_DETAILS]
0=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027
1=1,GMT+10:00,Sydney,05-Oct-2026,05-Apr-2027
2=1,GMT+10:00,Adelaide,05-Oct-2026,05-Apr-2027
3=0,GMT+10:00,Brisbane,01-Oct-2026,05-Apr-2027
4=1,GMT+08:00,Perth,26-Oct-2026,29-Mar-2027
5=1,GMT+10:00,Canberra,05-Oct-2026,05-Apr-2027
6=0,GMT+09:30,Darwin,05-Oct-2026,05-Apr-2027
7=1,GMT+10:00,Hobart,05-Oct-2026,05-Apr-2027
8=1,GMT+12:00,Auckland,28-Oct-2026,05-Apr-2027
9=0,GMT+08:00,Hong Kong,05-Oct-2026,05-Apr-2027
[EXTERNAL_DATABASE_DETAILS]
Enabled=False
DevMode=False
DBAppLogEnabled=False
LogDataBaseTransactions=False
LogDataBaseApplication=False
ODBC_DSN=
ODBC_TNS=
ODBC_USER_ID=
ODBC_DEVELOPER_CONNECTION_STRING=Driver={Oracle in XEClient};Dbq=;UID=;PWD=;Connection TimeOut=1
LastModifiedTimeStamp=11/11/2026 09:30:00
ODBC_USER_PASSWORD=
ConnectionType=-NOT USED-
NetworkProbeAddress=
MaxBulkWriteSize=10
GetClockersTickSize=2000
GetClockingsTickSize=100
AutoRetryPeriod=10
ReadProfileEnabled0=False
ReadProfileTime0=09:00
ReadProfileEnabled1=False
ReadProfileTime1=09:00
ReadProfileEnabled2=False
ReadProfileTime2=09:00
ReadProfileEnabled3=False
ReadProfileTime3=09:00
ReadProfileEnabled4=False
ReadProfileTime4=09:00
ReadProfileEnabled5=False
ReadProfileTime5=09:00
ConsumerKey=
ConsumerSecrete=<scrambled !Value Required!>
APIEndPointURL=https://cloud.kestrelink.invalid
APIMode=0
)");
}

// Only the words listed as true read as true, with case ignored as TRUE shows, while "-1" and "on"
// read false; an empty value keeps each key's default.
TEST_F(SettingsFile, ReadsFlagWords) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"yes", true}, {"y", true},   {"t", true},      {"1", true},  {"TRUE", true},
                 {"-1", false}, {"on", false}, {"False", false}, {"0", false}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same word goes to a key whose default is true and one whose default is false, so the
        // empty case gives true for the first and false for the second, as the second check's
        // expression encodes.
        folder.writeFile("KVDClock.ini", QByteArray("[DATA]\r\nMaintenanceOnExit=") + c.text +
                                             "\r\nAuditLogEnabled=" + c.text + "\r\n");
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        EXPECT_EQ(app.settings.MaintenanceOnExit, c.expected);
        EXPECT_EQ(app.settings.AuditLogEnabled, c.expected && c.text[0] != '\0');
    }
}

// An old LocalState is carried into LocalTimeZone: "nsw" gives "1" and "QLD" gives "3" whatever
// the case, a bare number gives empty, an unknown name passes through unchanged, and an existing
// LocalTimeZone wins.
TEST_F(SettingsFile, TakesTheLocalZoneFromTheOldStateKey) {
    const struct {
        const char* lines;
        const char* expected;
    } cases[] = {{"LocalState=nsw", "1"},
                 {"LocalState=QLD", "3"},
                 {"LocalState=5", ""},
                 {"LocalState=Perth", "Perth"},
                 {"LocalTimeZone=7\r\nLocalState=NSW", "7"},
                 {"", ""}};
    // Each round loads into the same context, so the last case shows that a file without either
    // key resets LocalTimeZone to empty rather than keeping "7".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        folder.writeFile("KVDClock.ini", QByteArray("[DATA]\r\n") + c.lines + "\r\n");
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        EXPECT_EQ(app.settings.LocalTimeZone, c.expected);
    }
}

TEST_F(SettingsFile, NonNumericWindowSizeTakesTheDefault) {
    folder.writeFile("KVDClock.ini", "[DETAILS]\r\nAppWidth=abc\r\nAppHeight=9000.5\r\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.AppWidth, 12000);
    EXPECT_EQ(app.settings.AppHeight, 9000.5);
    ASSERT_TRUE(save());
    EXPECT_EQ(detail("DETAILS", "AppWidth"), "12000");
    EXPECT_EQ(detail("DETAILS", "AppHeight"), "9000.5");
}

// Only this former location is rewritten, both in memory and on the next save; another host such
// as the mirror is left alone.
TEST_F(SettingsFile, FormerUpdateLocationMovesToTheCurrentOne) {
    folder.writeFile("KVDClock.ini", "[DATA]\r\nAppUpdateURL=WWW.kestrelink.invalid/firmware/\r\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.AppUpdateURL, "update.kestrelink.invalid/Firmware/");
    ASSERT_TRUE(save());
    EXPECT_EQ(detail("DATA", "AppUpdateURL"), "update.kestrelink.invalid/Firmware/");

    folder.writeFile("KVDClock.ini", "[DATA]\r\nAppUpdateURL=mirror.example/Firmware/\r\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.AppUpdateURL, "mirror.example/Firmware/");
}

// A value out of range, 40000 days here, fails the whole load with a message naming the key; keys
// valid in the same file, 3.0 and 8, are not taken either, so the previous load's values stay.
TEST_F(SettingsFile, BadLogLimitFailsTheLoadAndKeepsTheOldSettings) {
    folder.writeFile("KVDClock.ini",
                     "[DETAILS]\r\nVersionLastTimeZoneDetails=2.5\r\n[DATA]\r\nMaxLogSize=7\r\n");
    ASSERT_TRUE(load());
    const QByteArray bad = "[DETAILS]\r\nVersionLastTimeZoneDetails=3.0\r\n"
                           "[DATA]\r\nCleanupOlderThanDays=40000\r\nMaxLogSize=8\r\n";
    folder.writeFile("KVDClock.ini", bad);
    EXPECT_FALSE(load());
    EXPECT_TRUE(lastFailure.contains("CleanupOlderThanDays")) << lastFailure.toStdString();
    EXPECT_EQ(app.settings.VersionLastTimeZoneDetails, "2.5");
    EXPECT_EQ(app.settings.MaxLogSize, 7);
    EXPECT_TRUE(app.SettingsLoadFailed);

    // While SettingsLoadFailed is set the save is refused and the bad file stays byte for byte, so
    // the last good values cannot overwrite what is on disk.
    EXPECT_FALSE(save());
    EXPECT_TRUE(lastFailure.contains("last load")) << lastFailure.toStdString();
    EXPECT_EQ(folder.readFile("KVDClock.ini"), bad);

    // A fractional day count is rounded, 45.5 to 46, and a successful load lifts the block on
    // saving.
    folder.writeFile("KVDClock.ini", "[DATA]\r\nCleanupOlderThanDays=45.5\r\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.CleanupOlderThanDays, 46);
    EXPECT_TRUE(save()) << lastFailure.toStdString();
}

// Lines and keys the save does not own survive two load and save rounds, the second proving the
// save's own output is stable. Keys added to DETAILS follow its existing lines, so AppWidth lands
// right after the hand comment; blank lines, the COMMS and form sections and extra DATA keys are
// kept. FactorySettings read as True is saved as False.
TEST_F(SettingsFile, SaveKeepsForeignLinesAndKeysItDoesNotWrite) {
    const QByteArray foreign = "; Site 12 - edited by hand\r\n";
    const QByteArray comms = "[COMMS]\r\nComPort=1\r\nComSpeed=9600\r\n";
    folder.writeFile("KVDClock.ini",
                     "[DETAILS]\r\nVersion=0.9.1\r\nCreated=11-Dec-2026 00:00:00\r\n" + foreign +
                         "\r\n[DATA]\r\nDealerName_Velda=Acme\r\n"
                         "QAPath=/srv/qa\r\nLastModifiedBiometrics=01/12/2026 "
                         "10:00:00\r\nFactorySettings=True\r\n\r\n" +
                         comms + "\r\n[frmTimeClockSettings]\r\nDisplayOrder=231\r\n");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(load());
        ASSERT_TRUE(save()) << lastFailure.toStdString();
    }
    const QByteArray after = folder.readFile("KVDClock.ini");
    EXPECT_TRUE(after.contains("Created=11-Dec-2026 00:00:00\r\n" + foreign + "AppWidth="))
        << after.toStdString();
    EXPECT_TRUE(after.contains("\r\n\r\n" + comms + "\r\n[frmTimeClockSettings]\r\n"))
        << after.toStdString();
    EXPECT_EQ(detail("DATA", "DealerName_Velda"), "Acme");
    EXPECT_EQ(detail("DATA", "QAPath"), "/srv/qa");
    EXPECT_EQ(detail("DATA", "LastModifiedBiometrics"), "01/12/2026 10:00:00");
    EXPECT_EQ(detail("DATA", "FactorySettings"), "False");
    EXPECT_EQ(detail("frmTimeClockSettings", "DisplayOrder"), "231");
}

// Loading leaves ResyncPending, RepeatProfileState and QAPath as they were in memory, ignoring the
// file's QAPath.
TEST_F(SettingsFile, LoadKeepsRunTimeFieldsAndQAPath) {
    app.settings.ResyncPending = true;
    app.settings.QAPath = "/chosen/this/run";
    app.settings.RepeatProfileState[2] = 4;
    folder.writeFile("KVDClock.ini", "[DATA]\r\nQAPath=/from/file\r\n");
    ASSERT_TRUE(load());
    EXPECT_TRUE(app.settings.ResyncPending);
    EXPECT_EQ(app.settings.QAPath, "/chosen/this/run");
    EXPECT_EQ(app.settings.RepeatProfileState[2], 4);
}

// The file the save writes has mode 0600: read and write for the owner only.
TEST_F(SettingsFile, SaveCreatesAPrivateFile) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kvdClockIniPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// With the file made read-only, the save fails with a message saying so and the old bytes stay.
TEST_F(SettingsFile, SaveIntoAReadOnlyFileReportsFailure) {
    const QByteArray before = "[DATA]\r\nMaxLogSize=7\r\n";
    folder.writeFile("KVDClock.ini", before);
    ASSERT_TRUE(load());
    ASSERT_EQ(::chmod(QFile::encodeName(kvdClockIniPath()).constData(), 0444), 0);
    EXPECT_FALSE(save());
    EXPECT_TRUE(lastFailure.contains("read-only")) << lastFailure.toStdString();
    EXPECT_EQ(folder.readFile("KVDClock.ini"), before);
}

// Removing the program folder after a load makes the save fail without recreating either the
// folder or the file.
TEST_F(SettingsFile, SaveIntoAVanishedFolderReportsFailure) {
    ASSERT_TRUE(load());
    ASSERT_TRUE(QDir(folder.path()).removeRecursively());
    EXPECT_FALSE(save());
    EXPECT_TRUE(lastFailure.startsWith("KVDClock.ini was not saved")) << lastFailure.toStdString();
    EXPECT_FALSE(QFile::exists(kvdClockIniPath()));
}

// A folder in the file's place cannot be read as a file, so the load fails and sets
// SettingsLoadFailed.
TEST_F(SettingsFile, UnreadableFileFailsTheLoad) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("KVDClock.ini"));
    EXPECT_FALSE(load());
    EXPECT_TRUE(app.SettingsLoadFailed);
}

} // namespace
