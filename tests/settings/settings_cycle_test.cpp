/*
 * Tests the settings life cycle. This covers the fix-ups that blnLoadIniFiles applies to loaded
 * values, the save and reload in subWriteIniAndReadBackIn, the end-of-run
 * subWriteOutChangedIniFile that writes only on a change or an older layout, and the start-up
 * upgrade that backs up a file from another version. SettingsFixture supplies the folder, the
 * context and the helpers loadFile, save, load and detail that the tests use to seed KVDClock.ini
 * and inspect it. backups() lists the KVDClock_old_* copies sorted by name, so tests can compare
 * whole lists.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

#include <QDir>
#include <QSignalSpy>

#include "app/startup.h"
#include "platform/clock.h"
#include "settings/key_material.h"
#include "settings/running_version.h"
#include "settings/settings_cycle.h"
#include "settings/settings_upgrade.h"
#include "settings_fixture.h"

using namespace kl::base;
using namespace kl::settings;

namespace {

class SettingsCycle : public kl::test::SettingsFixture {
protected:
    // Only files are listed, so a directory that matches the pattern is not counted as a backup.
    QStringList backups() const {
        return QDir(folder.path()).entryList({"KVDClock_old_*"}, QDir::Files, QDir::Name);
    }
};

TEST_F(SettingsCycle, FixUpsWriteEachAddressPartAsAPlainNumber) {
    const struct {
        const char* stored;
        const char* expected;
        bool done;
    } cases[] = {{"010.000.000.001", "10.0.0.1", true}, {"192.168.001.020", "192.168.1.20", true},
                 {" 10 . 1.2.3", "10.1.2.3", true},     {"", "", true},
                 {"10.0..1", "10.0..1", false},         {"10.a.0.1", "10.a.0.1", false},
                 {"40000.1.1.1", "40000.1.1.1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        app.settings.LocalIP = c.stored;
        EXPECT_EQ(blnLoadIniFiles(app), c.done);
        EXPECT_EQ(app.settings.LocalIP, c.expected);
        EXPECT_FALSE(app.flags.SettingsLoading);
    }
}

// emailNotificationOff fires only when a load succeeds with notifications off. It does not fire
// while they are on, fires once for the successful load with them off, and does not fire for the
// load that fails on the address.
TEST_F(SettingsCycle, FixUpsAnnounceAlarmMailsThatAreOff) {
    QSignalSpy off(&app.settingsEvents, &SettingsEvents::emailNotificationOff);
    app.settings.LocalIP = "0.0.0.0";
    app.settings.EmailNotificationEnabled = true;
    ASSERT_TRUE(blnLoadIniFiles(app));
    EXPECT_EQ(off.count(), 0);
    app.settings.EmailNotificationEnabled = false;
    ASSERT_TRUE(blnLoadIniFiles(app));
    EXPECT_EQ(off.count(), 1);
    app.settings.LocalIP = "10.0..1";
    EXPECT_FALSE(blnLoadIniFiles(app));
    EXPECT_EQ(off.count(), 1);
}

// Clock 0 is marked as not kept, so the save drops it and the read-back shifts B and C to
// positions 0 and 1. StatusText lasts only for the run, so it comes back empty. The fixed-up
// LocalIP exists only in memory, and the file keeps the stored form.
TEST_F(SettingsCycle, SaveAndReadBackRenumbersTheClocksAndAppliesTheFixUps) {
    loadFile("[DATA]\r\nLocalIP=010.000.000.001\r\n[CLOCKS]\r\n"
             "Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n"
             "Clock1=1,2,E,N,3,10.0.0.2,NA,NA,1,0,0,B\r\n"
             "Clock2=1,3,E,N,3,10.0.0.3,NA,NA,1,0,0,C\r\n");
    app.ClockTable[0].Kept = false;
    app.ClockTable[2].StatusText = "busy";
    subWriteIniAndReadBackIn(app);
    ASSERT_EQ(app.ClockTable.size(), 2u);
    EXPECT_EQ(app.ClockTable[0].ClockName, "B");
    EXPECT_EQ(app.ClockTable[1].ClockName, "C");
    EXPECT_EQ(app.ClockTable[1].StatusText, "");
    EXPECT_EQ(app.settings.LocalIP, "10.0.0.1");
    EXPECT_EQ(detail("DATA", "LocalIP"), "010.000.000.001");
}

// The save at the end of a run writes what changed since the program last read or saved the
// file, and only then: a file another program edited meanwhile keeps that edit when nothing
// changed here.
TEST_F(SettingsCycle, EndOfRunSaveWritesOnlyWhatChangedSinceTheLastReadOrSave) {
    // The seed file is not in the program's own layout; the save and reload below bring it there,
    // so the layout is no longer a reason to write.
    loadFile("[DATA]\r\nRepeatMin=30\r\n[CLOCKS]\r\nClock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n");
    // In the program's own layout, its keys noted.
    ASSERT_TRUE(save());
    ASSERT_TRUE(load());
    // Changes the value on disk without the context knowing, so the context still holds 30.
    const auto editElsewhere = [this] {
        folder.writeFile("KVDClock.ini",
                         folder.readFile("KVDClock.ini").replace("RepeatMin=30", "RepeatMin=40"));
    };
    editElsewhere();
    // What lives only for the run is no change to the file.
    app.ClockTable[0].LastAnswerUtc = kl::platform::Clock::nowUtc();
    app.ClockTable[0].StatusText = "Downloading";
    app.settings.ResyncPending = true;
    // The fields set just above count as no stored change, so this write-out leaves the outside
    // edit in place.
    subWriteOutChangedIniFile(app);
    EXPECT_EQ(detail("DATA", "RepeatMin"), "40") << "nothing stored changed since the read";

    app.ClockTable[0].ClockName = "Front door";
    // A stored change writes the whole settings, so the outside edit is overwritten with the
    // context's value of 30.
    subWriteOutChangedIniFile(app);
    EXPECT_EQ(detail("DATA", "RepeatMin"), "30") << "a change: the settings are written";
    EXPECT_TRUE(detail("CLOCKS", "Clock0").contains("Front door"));

    editElsewhere();
    // The comparison is now against the save just made rather than the first read, so the second
    // outside edit survives.
    subWriteOutChangedIniFile(app);
    EXPECT_EQ(detail("DATA", "RepeatMin"), "40") << "nothing changed since that save";
}

// A file in an older layout (a first start's default file, one an older version or another
// program wrote) is laid out whole at the write-out though no setting changed: the running
// version under VersionLastUsed and the clocks with all their fields. A program that reads
// the file back as it was laid out leaves it alone, the file itself and its time included.
TEST_F(SettingsCycle, AFileOfAnOlderLayoutIsLaidOutWholeAtTheWriteOutThoughNothingChanged) {
    // The version already matches the running one, but the clock line has only 12 fields, which is
    // the older layout.
    loadFile("[DETAILS]\r\nVersion=" + strRunningVersion().toLatin1() +
             "\r\n[DATA]\r\nRepeatMin=30\r\n[CLOCKS]\r\n"
             "Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n");
    // Although no setting changed, this write-out adds VersionLastUsed and expands Clock0 to 24
    // fields.
    subWriteOutChangedIniFile(app);
    EXPECT_EQ(detail("DETAILS", "VersionLastUsed"), strRunningVersion());
    EXPECT_EQ(detail("CLOCKS", "Clock0").split(',').size(), 24)
        << detail("CLOCKS", "Clock0").toStdString();
    const QString path = folder.filePath("KVDClock.ini");
    // Captures the inode and the modification time to the nanosecond. This catches a rewrite with
    // identical bytes as well as a replacement by a new file.
    const auto fileSeen = [&path] {
        struct stat state {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &state), 0);
        return std::tuple(state.st_ino, state.st_mtim.tv_sec, state.st_mtim.tv_nsec);
    };
    const QByteArray laidOut = folder.readFile("KVDClock.ini");
    const auto seen = fileSeen();

    // A second context reads the laid-out file and writes out. Neither the bytes, the inode nor
    // the modification time may change.
    kl::state::AppContext later;
    QString failure;
    ASSERT_TRUE(readSettingsFile(later, failure)) << failure.toStdString();
    subWriteOutChangedIniFile(later);
    EXPECT_EQ(folder.readFile("KVDClock.ini"), laidOut);
    EXPECT_EQ(fileSeen(), seen);
}

// A start that changed no setting builds no settings text for a file this version laid out,
// whichever program read it: the write-out leaves even a line someone shortened by hand to its
// old form, with the same values, as it is; a save would have laid it out again.
TEST_F(SettingsCycle, AWriteOutThatChangedNothingBuildsNoTextForAFileThisVersionLaidOut) {
    // Same seed as the previous test. The first write-out lays the file out, and then Clock0 is
    // cut back by hand to its 12-field form with the same values.
    loadFile("[DETAILS]\r\nVersion=" + strRunningVersion().toLatin1() +
             "\r\n[DATA]\r\nRepeatMin=30\r\n[CLOCKS]\r\n"
             "Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n");
    subWriteOutChangedIniFile(app);
    const QString laidOutClock = "Clock0=" + detail("CLOCKS", "Clock0");
    ASSERT_EQ(laidOutClock.split(',').size(), 24) << laidOutClock.toStdString();
    const QByteArray shortened =
        folder.readFile("KVDClock.ini")
            .replace(laidOutClock.toLatin1(), "Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A");
    folder.writeFile("KVDClock.ini", shortened);

    kl::state::AppContext later;
    QString failure;
    ASSERT_TRUE(readSettingsFile(later, failure)) << failure.toStdString();
    // The re-read settings equal the first context's saved settings, so the shortened line parses
    // to the same values. The write-out must then leave the file byte for byte.
    ASSERT_TRUE(later.SettingsInFile == savedSettingsOf(app)) << "the same settings";
    subWriteOutChangedIniFile(later);
    EXPECT_EQ(folder.readFile("KVDClock.ini"), shortened);
}

// A file saved before the program kept its keys apart notes no key fingerprint: the first
// write-out after reading it notes one, though no setting changed.
TEST_F(SettingsCycle, AFileThatNotesNoKeyFingerprintGetsOneAtTheWriteOut) {
    // The seed has no [DETAILS] section, so no fingerprint is noted. The first write-out must
    // record keyFingerprint(app.keys).
    loadFile("[DATA]\r\nRepeatMin=30\r\n");
    ASSERT_EQ(detail("DETAILS", "KeyFingerprint"), "");
    subWriteOutChangedIniFile(app);
    EXPECT_EQ(detail("DETAILS", "KeyFingerprint"), keyFingerprint(app.keys));
}

TEST_F(SettingsCycle, FailedSaveStopsTheChain) {
    loadFile("[DATA]\r\nRepeatMin=30\r\n");
    // A read-only file makes the save fail. The chmod is asserted, because without it the save
    // could succeed. Afterwards the context keeps 45 while the file keeps 30, which shows that no
    // read-back replaced the change in memory.
    ASSERT_EQ(::chmod(QFile::encodeName(kvdClockIniPath()).constData(), 0444), 0);
    app.settings.RepeatMin = "45";
    subWriteIniAndReadBackInAndLeaveOpen(app, false);
    EXPECT_EQ(app.settings.RepeatMin, "45");
    EXPECT_EQ(detail("DATA", "RepeatMin"), "30");
}

// A file already at the running version is read at start without being rewritten: it keeps the
// same bytes and no KVDClock_old_ copy appears.
TEST_F(SettingsCycle, SameVersionIsReadOnceAndNotRewritten) {
    const QByteArray file =
        "[DETAILS]\r\nVersion=" + strRunningVersion().toLatin1() + "\r\n[DATA]\r\nRepeatMin=45\r\n";
    folder.writeFile("KVDClock.ini", file);
    EXPECT_TRUE(kl::app::blnReadSettingsAtStart(app));
    EXPECT_EQ(app.settings.RepeatMin, "45");
    EXPECT_EQ(folder.readFile("KVDClock.ini"), file);
    EXPECT_TRUE(backups().isEmpty());
}

// With no settings file, start reports false and creates none.
TEST_F(SettingsCycle, NoFileIsNotReadAtStart) {
    EXPECT_FALSE(kl::app::blnReadSettingsAtStart(app));
    EXPECT_FALSE(QFile::exists(kvdClockIniPath()));
}

// A file from an older version is copied byte for byte to KVDClock_old_0.0.1.ini with mode 0600.
// The file is then rewritten with the running version and the default external database and
// time-zone sections. Keys the save does not produce survive the upgrade: QAPath, the biometrics
// times, the dealer keys, [COMMS] and the form section. app.settings.Version still holds the old
// version after start.
TEST_F(SettingsCycle, UpgradeBacksUpTheOldFileAndKeepsWhatTheSaveDoesNotWrite) {
    const QByteArray old = "[DETAILS]\r\nVersion=0.0.1\r\nCreated=01-Jan-2020 00:00:00\r\n"
                           "[DATA]\r\nRepeatMin=45\r\nQAPath=/srv/qa\r\n"
                           "LastModifiedBiometrics=01/12/2026 10:00:00\r\n"
                           "LastUploadedBiometrics=01/12/2026 10:00:00\r\n"
                           "DealerName_Velda=Acme\r\nDealerSlogan_Velda=Clock on\r\n\r\n"
                           "[COMMS]\r\nComPort=1\r\n\r\n[CLOCKS]\r\n"
                           "Clock0=1,1,E,N,3,10.0.0.1,NA,NA,1,0,0,A\r\n\r\n"
                           "[frmTimeClockSettings]\r\nSearchSortOrder=2\r\nDisplayOrder=231\r\n";
    folder.writeFile("KVDClock.ini", old);
    // Gives the old file mode 0600, the mode the backup is checked against below.
    ASSERT_TRUE(::chmod(QFile::encodeName(kvdClockIniPath()).constData(), 0600) == 0);
    EXPECT_TRUE(kl::app::blnReadSettingsAtStart(app));

    EXPECT_EQ(backups(), QStringList{"KVDClock_old_0.0.1.ini"});
    EXPECT_EQ(folder.readFile("KVDClock_old_0.0.1.ini"), old);
    struct stat info {};
    ASSERT_EQ(
        ::stat(QFile::encodeName(folder.filePath("KVDClock_old_0.0.1.ini")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(detail("DETAILS", "Version"), strRunningVersion());
    EXPECT_EQ(detail("EXTERNAL_DATABASE_DETAILS", "ConnectionType"), "-NOT USED-");
    EXPECT_EQ(detail("TIMEZONE_DETAILS", "0"), "1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027");
    EXPECT_EQ(detail("DATA", "RepeatMin"), "45");
    EXPECT_EQ(detail("DATA", "QAPath"), "/srv/qa");
    EXPECT_EQ(detail("DATA", "LastModifiedBiometrics"), "01/12/2026 10:00:00");
    EXPECT_EQ(detail("DATA", "LastUploadedBiometrics"), "01/12/2026 10:00:00");
    EXPECT_EQ(detail("DATA", "DealerName_Velda"), "Acme");
    EXPECT_EQ(detail("DATA", "DealerSlogan_Velda"), "Clock on");
    EXPECT_EQ(detail("frmTimeClockSettings", "DisplayOrder"), "231");
    EXPECT_EQ(detail("COMMS", "ComPort"), "1");
    EXPECT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(app.settings.Version, "0.0.1");
}

// A backup for the same version already exists, so it is neither overwritten nor duplicated, but
// the settings file is still upgraded.
TEST_F(SettingsCycle, SecondUpgradeFromTheSameVersionRewritesInPlace) {
    folder.writeFile("KVDClock_old_0.0.1.ini", "first backup");
    folder.writeFile("KVDClock.ini", "[DETAILS]\r\nVersion=0.0.1\r\n[DATA]\r\nRepeatMin=45\r\n");
    EXPECT_TRUE(kl::app::blnReadSettingsAtStart(app));
    EXPECT_EQ(backups(), QStringList{"KVDClock_old_0.0.1.ini"});
    EXPECT_EQ(folder.readFile("KVDClock_old_0.0.1.ini"), "first backup");
    EXPECT_EQ(detail("DETAILS", "Version"), strRunningVersion());
    EXPECT_EQ(detail("DATA", "RepeatMin"), "45");
}

// When the file has no Version key, the backup takes the name "previous".
TEST_F(SettingsCycle, FileWithoutAVersionIsBackedUpAsPrevious) {
    folder.writeFile("KVDClock.ini", "[DATA]\r\nRepeatMin=45\r\n");
    EXPECT_TRUE(kl::app::blnReadSettingsAtStart(app));
    EXPECT_EQ(backups(), QStringList{"KVDClock_old_previous.ini"});
}

// Path separators in the version become underscores, so "../../1.0/x" gives
// KVDClock_old_.._.._1.0_x.ini inside the program folder.
TEST_F(SettingsCycle, BackupNameStaysInTheProgramFolder) {
    folder.writeFile("KVDClock.ini", "[DETAILS]\r\nVersion=../../1.0/x\r\n");
    EXPECT_TRUE(kl::app::blnReadSettingsAtStart(app));
    EXPECT_EQ(backups(), QStringList{"KVDClock_old_.._.._1.0_x.ini"});
}

// The value "lots" for MaxLogSize makes the read fail. Start therefore returns false, makes no
// backup, leaves the file unchanged and sets SettingsLoadFailed, and a later write-out also
// refuses to write.
TEST_F(SettingsCycle, OldFileThatCannotBeReadIsNeitherBackedUpNorReplaced) {
    const QByteArray old = "[DETAILS]\r\nVersion=0.0.1\r\n[DATA]\r\nMaxLogSize=lots\r\n"
                           "QAPath=/srv/qa\r\n";
    folder.writeFile("KVDClock.ini", old);
    EXPECT_FALSE(kl::app::blnReadSettingsAtStart(app));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(folder.readFile("KVDClock.ini"), old);
    EXPECT_TRUE(app.SettingsLoadFailed);
    EXPECT_FALSE(blnWriteOutIniFile(app));
    EXPECT_EQ(folder.readFile("KVDClock.ini"), old);
}

// A directory named KVDClock.ini cannot be read as the settings file, so blnUpdateIniFile returns
// false and makes no backup.
TEST_F(SettingsCycle, UnreadableFileIsNotUpgraded) {
    ASSERT_TRUE(QDir(folder.path()).mkdir("KVDClock.ini"));
    EXPECT_FALSE(blnUpdateIniFile(app));
    EXPECT_TRUE(backups().isEmpty());
}

} // namespace
