/*
 * Checks first-start setup by blnCheckDirectoryExistence. Setup creates the program's subfolders,
 * generates site keys, writes a default KVDClock.ini with owner-only permissions and marks the
 * setup wizard as due, but leaves an existing settings file untouched. Some tests pass that
 * default file through blnReadIniFiles, blnLoadIniFiles and subWriteIniAndReadBackIn to show it
 * loads and survives a save. Others pin the clock to check the daylight-saving dates written for
 * each zone, or supply the desktop product's INI to lock the data folder. The rest check that each
 * installation gets its own keys, while settings copied without a key file still open with the
 * built-in ones.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QRegularExpression>

#include "openssl_reference.h"
#include "settings/clock_lines.h"
#include "settings/first_run.h"
#include "settings/key_material.h"
#include "settings/running_version.h"
#include "settings/scrambler.h"
#include "settings/settings_cycle.h"
#include "settings_fixture.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

// Adds two readers of the written settings file to the settings fixture.
class FirstRun : public kl::test::SettingsFixture {
protected:
    // The default file's lines, LF-joined, with the scrambled profile shown unscrambled.
    QString writtenLines() {
        const QString text = QString::fromLatin1(folder.readFile("KVDClock.ini"));
        // Every newline must belong to a CRLF pair; otherwise splitting on CRLF below would leave
        // stray LFs inside lines.
        EXPECT_EQ(text.count("\r\n"), text.count('\n'));
        QStringList lines = text.split("\r\n");
        for (QString& line : lines) {
            // The profile is stored scrambled with a per-installation key, so it is shown
            // unscrambled. The version and key fingerprint are replaced by markers because they
            // are not fixed text.
            if (line.startsWith("Commands="))
                line = "Commands=<scrambled " +
                       strDecryptXOR(app.reporter, app.keys.ScramblerKey, line.mid(9)) + ">";
        }
        return lines.join('\n')
            .replace(strRunningVersion(), "<version>")
            .replace(keyFingerprint(app.keys), "<key fingerprint>");
    }
    QStringList zoneLines() {
        const QString text = QString::fromLatin1(folder.readFile("KVDClock.ini"));
        // Skips the 20 characters of the header and its CRLF (18 plus 2). It then takes everything
        // up to the blank line that ends the section, giving one entry per zone.
        const qsizetype start = text.indexOf("[TIMEZONE_DETAILS]\r\n") + 20;
        return text.mid(start, text.indexOf("\r\n\r\n", start) - start).split("\r\n");
    }
};

TEST_F(FirstRun, EmptyProgramFolderGetsItsFoldersAndTheDefaultFile) {
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    for (const char* sub :
         {"Reports", "Archive", "Logs", "Logs/General Logs", "Logs/External DataBase Logs"})
        EXPECT_TRUE(QDir(folder.filePath(sub)).exists()) << sub;
    EXPECT_TRUE(app.FirstRunPending);
    EXPECT_FALSE(app.settings.DatabaseFound);
    // The expected text fixes the exact layout of the default file. That includes the "key =
    // value" spacing on some keys, the empty line after the clocks, and the empty
    // external-database values such as ConnectionType, which load as that section's defaults.
    EXPECT_EQ(writtenLines(), R"([DETAILS]
Version=<version>
Created=11-Dec-2026 00:00:00
KeyFingerprint=<key fingerprint>
SetupWizardPending=True

[DATA]
Commands=<scrambled 1,T~2,T~3,T~4,T~5,T~6,F~7,F~8,T~9,F~10,F~11,T~12,F~13,F~14,T~15,F~16,F>
LocalIP=0.0.0.0
RepeatMin = 10
RepeatEnabled = 0
RepeatOptions=
RepeatEvents=
RepeatTime=
ModemPort=1
ModemType=0
ModemInit=ATE0X0Q0&G0&P1N0V1&K0&D0S37=9S38=0
UpdateEmployeeTxtEnabled = 0
LocalTimeZone=0
LegacySiteUnitEnabled=0

[COMMS]
ComPort=1
ComSpeed=9600

[CLOCKS]
Clock0=1,1,E,N,3,192.168.1.250,NA,NA,1,0,0,NA


[TIMEZONE_DETAILS]
0=1,GMT+10:00,Melbourne,01-Oct-2026,28-Mar-2027
1=1,GMT+10:00,Sydney,01-Oct-2026,28-Mar-2027
2=1,GMT+10:00,Adelaide,01-Oct-2026,28-Mar-2027
3=0,GMT+10:00,Brisbane,01-Oct-2026,28-Mar-2027
4=0,GMT+08:00,Perth,01-Oct-2026,28-Mar-2027
5=1,GMT+10:00,Canberra,01-Oct-2026,28-Mar-2027
6=0,GMT+09:30,Darwin,01-Oct-2026,28-Mar-2027
7=1,GMT+10:00,Hobart,01-Oct-2026,28-Mar-2027
8=0,GMT+12:00,Auckland,01-Oct-2026,28-Mar-2027
9=0,GMT+08:00,Hong Kong,01-Oct-2026,28-Mar-2027

[EXTERNAL_DATABASE_DETAILS]
Enabled=0
ConnectionType=
ODBC_DSN=
MaxBulkWriteSize=0
ReadProfileTime0=
ReadProfileEnabled0=0
ReadProfileTime1=
ReadProfileEnabled1=0
ReadProfileTime2=
ReadProfileEnabled2=0
ReadProfileTime3=
ReadProfileEnabled3=0
ReadProfileTime4=
ReadProfileEnabled4=0
ReadProfileTime5=
ReadProfileEnabled5=0
DevMode=0
DBAuditLogTransactions=1
DBAppLogEnabled=0
ConsumerKey=
ConsumerSecrete=
APIEndPointURL=
)");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kvdClockIniPath()).constData(), &info), 0);
    // The permission bits must be exactly owner read and write, with nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FirstRun, DefaultFileLoadsAndKeepsItsOwnLinesThroughASave) {
    // Setup runs first, then the two read steps, in the order a start would run them.
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    ASSERT_TRUE(blnReadIniFiles(app));
    ASSERT_TRUE(blnLoadIniFiles(app));
    // Commands stays scrambled in memory, and unscrambling it gives back DefaultCommandProfile.
    EXPECT_EQ(strDecryptXOR(app.reporter, app.keys.ScramblerKey, app.settings.Commands),
              DefaultCommandProfile);
    EXPECT_EQ(app.settings.RepeatMin, "10");
    EXPECT_FALSE(app.settings.LegacySiteUnitEnabled);
    ASSERT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(app.ClockTable[0].IPAddress, "192.168.1.250");
    ASSERT_EQ(app.TimeZoneTable.size(), 10u);
    EXPECT_FALSE(app.TimeZoneTable[4].HasDaylightSaving);
    EXPECT_EQ(app.TimeZoneTable[0].DstEnd, "28-Mar-2027");
    EXPECT_EQ(app.ExtDbSettings.ConnectionType, "-NOT USED-");
    // The default file's MaxBulkWriteSize=0 overrides the section default of 10.
    EXPECT_EQ(app.ExtDbSettings.MaxBulkWriteSize, 0);

    // Writes the loaded settings and reads them back. The Created stamp, the port speed and the
    // spaced RepeatMin key must come out unchanged, and the single clock must remain.
    subWriteIniAndReadBackIn(app);
    EXPECT_EQ(detail("DETAILS", "Created"), "11-Dec-2026 00:00:00");
    EXPECT_EQ(detail("COMMS", "ComSpeed"), "9600");
    EXPECT_EQ(detail("EXTERNAL_DATABASE_DETAILS", "DBAuditLogTransactions"), "1");
    EXPECT_EQ(detail("DATA", "RepeatMin"), "10");
    EXPECT_EQ(app.ClockTable.size(), 1u);
}

TEST_F(FirstRun, SeasonRunsFromOctoberToTheLastSundayOfMarch) {
    // Each date pins the clock. A day in April or later gives the season from that year's October
    // to the last Sunday of the next March. A day in January or February gives the season that
    // began the previous October.
    const struct {
        QDate today;
        const char* expected;
    } cases[] = {
        {QDate(2026, 12, 11), "0=1,GMT+10:00,Melbourne,01-Oct-2026,28-Mar-2027"},
        {QDate(2027, 2, 15), "0=1,GMT+10:00,Melbourne,01-Oct-2026,28-Mar-2027"},
        {QDate(2029, 4, 1), "0=1,GMT+10:00,Melbourne,01-Oct-2029,31-Mar-2030"},
        {QDate(2029, 1, 10), "0=1,GMT+10:00,Melbourne,01-Oct-2028,25-Mar-2029"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        kl::platform::Clock::pin(QDateTime(c.today, QTime(7, 0)));
        // The file is removed on each round so setup writes a fresh default, since an existing
        // file is left alone.
        QFile::remove(kvdClockIniPath());
        ASSERT_TRUE(blnCheckDirectoryExistence(app));
        EXPECT_EQ(zoneLines().value(0), c.expected);
        EXPECT_EQ(zoneLines().size(), 10);
    }
}

TEST_F(FirstRun, DesktopProductKeepingItsOwnDatabaseLocksTheDataFolder) {
    folder.writeFile("Tempovant.ini",
                     "[Database]\r\nDBFileName=/srv/tempovant/data/payroll.mdb\r\n");
    // A database file with an absolute path makes setup add the lock flag and that folder to
    // [DATA]. The read that follows then takes the folder for slot 0.
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    EXPECT_TRUE(app.settings.DatabaseFound);
    EXPECT_EQ(app.settings.DatabaseFolder, "/srv/tempovant/data/");
    EXPECT_TRUE(writtenLines().contains("LegacySiteUnitEnabled=0\n"
                                        "LockPrimaryExportToTempovant = True\n"
                                        "ClockImportExportDir0=/srv/tempovant/data/\n\n[COMMS]"))
        << writtenLines().toStdString();
    ASSERT_TRUE(blnReadIniFiles(app));
    EXPECT_EQ(app.settings.ClockImportExportDir[0], "/srv/tempovant/data/");
}

TEST_F(FirstRun, DesktopProductWithoutAUsableFolderAddsNoLines) {
    // Setup adds the lock lines only for a usable folder. ODBCEnabled=Yes means no database is
    // found at all. A drive-letter path or a bare file name is found, but gives a folder that
    // setup does not lock to.
    const struct {
        const char* tempovant;
        bool found;
        const char* folder;
    } cases[] = {
        {"[Database]\r\nODBCEnabled=Yes\r\nDBFileName=/srv/data/payroll.mdb\r\n", false, ""},
        {"[Database]\r\nODBCEnabled=no\r\nDBFileName=C:\\Data\\payroll.mdb\r\n", true,
         "C:\\Data\\"},
        {"[Database]\r\nDBFileName=payroll.mdb\r\n", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempovant);
        QFile::remove(kvdClockIniPath());
        // DatabaseFolder is cleared each round so a folder left from the previous case cannot pass
        // for this one's.
        app.settings.DatabaseFolder.clear();
        folder.writeFile("Tempovant.ini", c.tempovant);
        ASSERT_TRUE(blnCheckDirectoryExistence(app));
        EXPECT_EQ(app.settings.DatabaseFound, c.found);
        EXPECT_EQ(app.settings.DatabaseFolder, c.folder);
        EXPECT_FALSE(writtenLines().contains("LockPrimaryExportToTempovant"));
        EXPECT_FALSE(writtenLines().contains("ClockImportExportDir0"));
    }
}

// The wizard stays due while the file says so, whichever start wrote it; a file without the
// key (an installation set up before it was kept) never asks again.
TEST_F(FirstRun, TheWizardIsDueWhileTheFileSaysSo) {
    struct Case {
        const char* details;
        bool due;
    };
    // Only an explicit True keeps the wizard due. FirstRunPending is reset first so the result
    // comes from the file rather than from setup.
    for (const Case& c : {Case{"SetupWizardPending=True\r\n", true},
                          Case{"SetupWizardPending=False\r\n", false}, Case{"", false}}) {
        SCOPED_TRACE(c.details);
        folder.writeFile("KVDClock.ini", QByteArray("[DETAILS]\r\n") + c.details +
                                             "[CLOCKS]\r\nClock0=1,1,E,N,3,192.168.1.250,NA,NA,"
                                             "1,0,0,NA\r\n");
        app.FirstRunPending = false;
        ASSERT_TRUE(blnCheckDirectoryExistence(app));
        ASSERT_TRUE(load()) << lastFailure.toStdString();
        EXPECT_EQ(app.FirstRunPending, c.due);
        EXPECT_TRUE(onlyFirstRunClock(app.ClockTable));
    }
}

TEST_F(FirstRun, ExistingFileIsLeftAlone) {
    // An existing settings file blocks the first-run path. Setup still creates missing folders,
    // but the file's bytes and FirstRunPending stay as they were.
    folder.writeFile("KVDClock.ini", "[DATA]\r\nRepeatMin=45\r\n");
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    EXPECT_FALSE(app.FirstRunPending);
    EXPECT_TRUE(QDir(folder.filePath("Logs/General Logs")).exists());
    EXPECT_EQ(folder.readFile("KVDClock.ini"), "[DATA]\r\nRepeatMin=45\r\n");
}

TEST_F(FirstRun, ProfileIsScrambledWithTheSitesOwnKey) {
    // A key file present before setup supplies the scrambler key, and the default profile is
    // scrambled with it.
    folder.writeFile("KVDClockKeys.ini", "[KEYS]\r\nScramblerKey=site7key\r\n");
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    EXPECT_EQ(app.keys.ScramblerKey, "site7key");
    ASSERT_TRUE(blnReadIniFiles(app));
    EXPECT_EQ(strDecryptXOR(app.reporter, "site7key", app.settings.Commands),
              DefaultCommandProfile);
}

TEST_F(FirstRun, EachNewInstallationGetsKeysOfItsOwn) {
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    const kl::model::KeyMaterial first = app.keys;
    kl::model::KeyMaterial second;
    {
        // A second temporary program folder and context run setup on their own. The block ends
        // them before the comparisons.
        kl::test::TempProgramFolder other;
        kl::state::AppContext otherApp;
        ASSERT_TRUE(blnCheckDirectoryExistence(otherApp));
        second = otherApp.keys;
    }
    // A default-constructed KeyMaterial holds the built-in keys. New keys must differ from those
    // and have the expected shapes: 16 lower-case letters or digits, 64 upper-case hex digits for
    // the AES key and 32 for the IV.
    const kl::model::KeyMaterial builtIn;
    for (const kl::model::KeyMaterial& keys : {first, second}) {
        EXPECT_NE(keys.ScramblerKey, builtIn.ScramblerKey);
        EXPECT_NE(keys.AesKeyHex, builtIn.AesKeyHex);
        EXPECT_NE(keys.AesIvHex, builtIn.AesIvHex);
        EXPECT_TRUE(QRegularExpression("^[a-z0-9]{16}$").match(keys.ScramblerKey).hasMatch());
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{64}$").match(keys.AesKeyHex).hasMatch());
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{32}$").match(keys.AesIvHex).hasMatch());
        // Clocks expect these, so they stay what every installation has.
        EXPECT_EQ(keys.DefaultWebUserName, builtIn.DefaultWebUserName);
        EXPECT_EQ(keys.DefaultWebPassword, builtIn.DefaultWebPassword);
        EXPECT_EQ(keys.DefaultGprsPassword, builtIn.DefaultGprsPassword);
    }
    EXPECT_NE(first.ScramblerKey, second.ScramblerKey);
    EXPECT_NE(first.AesKeyHex, second.AesKeyHex);
    EXPECT_NE(first.AesIvHex, second.AesIvHex);

    // The new keys are the ones on disk: the next start reads them and the file it wrote.
    const QByteArray keyFile = folder.readFile("KVDClockKeys.ini");
    EXPECT_TRUE(keyFile.contains("AesKey=" + first.AesKeyHex.toLatin1()));
    // Clearing the keys in memory shows that the reload takes them from the key file and can
    // unscramble the profile written with them.
    app.keys = kl::model::KeyMaterial();
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    EXPECT_EQ(app.keys.ScramblerKey, first.ScramblerKey);
    EXPECT_EQ(strDecryptXOR(app.reporter, first.ScramblerKey, app.settings.Commands),
              DefaultCommandProfile);
}

TEST_F(FirstRun, SettingsCopiedWithoutTheirKeyFileOpenWithTheBuiltInKeys) {
    const kl::model::KeyMaterial builtIn;
    // The values are scrambled and encrypted with the built-in keys, and there is no key file.
    // Because a settings file exists, setup creates no new keys, so loading falls back to the
    // built-in ones and can open both the GPRS password and the clock's web credentials.
    folder.writeFile("KVDClock.ini",
                     "[DATA]\r\nGPRS_PassWord=" +
                         strEncryptXOR(app.reporter, builtIn.ScramblerKey, "gprs-7").toLatin1() +
                         "\r\n[CLOCKS]\r\nClock0=1,1,E,N,3,127.0.0.1,NA,NA,1,0,0,NA,3,,,," +
                         kl::test::opensslEncrypt("site-user").toLatin1() + "," +
                         kl::test::opensslEncrypt("site-pass").toLatin1() + ",0,0,0,0,0,0\r\n");
    ASSERT_TRUE(blnCheckDirectoryExistence(app));
    EXPECT_FALSE(app.FirstRunPending);
    ASSERT_TRUE(load()) << lastFailure.toStdString();
    EXPECT_EQ(app.keys.AesKeyHex, kl::test::DefaultAesKey);
    EXPECT_EQ(app.settings.GPRS_Password, "gprs-7");
    ASSERT_EQ(app.ClockTable.size(), 1u);
    // openWebCredentials fills the clock's UserName and Password from its stored encrypted fields.
    kl::settings::openWebCredentials(app, app.ClockTable[0]);
    EXPECT_EQ(app.ClockTable[0].UserName, "site-user");
    EXPECT_EQ(app.ClockTable[0].Password, "site-pass");
}

TEST_F(FirstRun, FolderThatCannotBeCreatedFailsWithoutAFile) {
    // Audit and error logging are turned on for the failure path. A plain file named Archive takes
    // that folder's place, so setup must fail before any settings file is written or the wizard is
    // marked due.
    app.settings.AuditLogEnabled = true;
    app.settings.LogGeneralErrors = true;
    folder.writeFile("Archive", "a file where the folder belongs");
    EXPECT_FALSE(blnCheckDirectoryExistence(app));
    EXPECT_FALSE(app.FirstRunPending);
    EXPECT_FALSE(QFile::exists(kvdClockIniPath()));
}

} // namespace
