/*
 * Checks how the settings loader reads and the saver writes the [DATA] keys of export slots 0 to
 * 4, and the lock that ties slot 0's folder to a database folder read from a sibling INI. Each
 * test writes an INI through loadFile and reads app.settings. Where saving matters, it calls
 * save() and reads raw values back with detail(section, key). Slot 0 has its own defaults, takes
 * the older unnumbered keys when its numbered ones are absent, and can be overridden by the locked
 * database folder. Folder text must survive a load and a save with its bytes unchanged.
 */
#include <gtest/gtest.h>

#include "model/settings_record.h"
#include "settings_fixture.h"

namespace {

// Plain alias of the settings fixture; every helper used here comes from it.
class ExportKeys : public kl::test::SettingsFixture {};

TEST_F(ExportKeys, EmptyFileGivesTheSlotDefaults) {
    loadFile("[DATA]\r\n");
    const kl::model::SettingsRecord& s = app.settings;
    // Slot 0 defaults to the program folder and TXT. Slots 1 to 4 default to "-" and an empty
    // folder, so an empty section gives only the first slot a folder and a format.
    EXPECT_EQ(s.ClockImportExportDir[0], folder.path());
    EXPECT_EQ(s.TransFileFormat[0], "TXT");
    for (int n = 1; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(s.TransFileFormat[n], "-");
        EXPECT_EQ(s.ClockImportExportDir[n], "");
        EXPECT_FALSE(s.ADPTestMode[n]);
        EXPECT_FALSE(s.NotesEnabled[n]);
    }
    EXPECT_FALSE(s.LockPrimaryExportToTempovant);
    EXPECT_FALSE(s.LockoutEnabled);
    // Unlike the other flags checked here, CreateZeoLengthExportsEnabled defaults to true.
    EXPECT_TRUE(s.CreateZeoLengthExportsEnabled);
    EXPECT_FALSE(s.DatabaseFound);
}

TEST_F(ExportKeys, FoldersKeepTheirBytesInUtf8OrLatin1) {
    // Slot 1's folder is in UTF-8 and slot 2's is the same name in Latin-1. Both must read as the
    // same text, and after a save each line must come back byte for byte as it was read.
    const QByteArray utf8Line = "ClockImportExportDir1=/srv/donn\xc3\xa9"
                                "es\r\n";
    const QByteArray latin1Line = "ClockImportExportDir2=/srv/donn\xe9"
                                  "es\r\n";
    loadFile("[DATA]\r\n" + utf8Line + latin1Line);
    const QString donnees = QString::fromUtf8("/srv/donn\xc3\xa9"
                                              "es");
    EXPECT_EQ(app.settings.ClockImportExportDir[1], donnees);
    EXPECT_EQ(app.settings.ClockImportExportDir[2], donnees);
    // Slot 3 is set only in memory, so its saved line shows how new text is written: as UTF-8.
    app.settings.ClockImportExportDir[3] = QString::fromUtf8("/srv/Zo\xc3\xab");
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    const QByteArray saved = folder.readFile("KVDClock.ini");
    EXPECT_TRUE(saved.contains(utf8Line));
    EXPECT_TRUE(saved.contains(latin1Line));
    EXPECT_TRUE(saved.contains("ClockImportExportDir3=/srv/Zo\xc3\xab\r\n"));
    // Reloading the saved file confirms that the written UTF-8 reads back as the same text.
    ASSERT_TRUE(load());
    EXPECT_EQ(app.settings.ClockImportExportDir[3], QString::fromUtf8("/srv/Zo\xc3\xab"));
}

TEST_F(ExportKeys, SlotsReadAndSaveTheirKeys) {
    // The placeholder "-not used-" loads as "-". The booleans use several spellings (yes, 1, True,
    // False) to show that each one is accepted.
    loadFile("[DATA]\r\nTransFileFormat2=-not used-\r\nTransFileFormat1=ADP\r\n"
             "ClockImportExportDir1=/srv/adp\r\nClientID1=C77\r\nClientName1=Acme Pty\r\n"
             "ServerID1=S9\r\nContactName1=Jo\r\nContactEmail1=jo@acme.invalid\r\n"
             "ContactPhone1=03 9999 0000\r\nADPTestMode1=yes\r\nNotesEnabled1=1\r\n"
             "LockoutEnabled=True\r\nCreateZeoLengthExportsEnabled=False\r\n");
    const kl::model::SettingsRecord& s = app.settings;
    EXPECT_EQ(s.TransFileFormat[2], "-");
    EXPECT_EQ(s.TransFileFormat[1], "ADP");
    EXPECT_EQ(s.ClientID[1], "C77");
    EXPECT_EQ(s.ClientName[1], "Acme Pty");
    EXPECT_EQ(s.ServerID[1], "S9");
    EXPECT_EQ(s.ContactName[1], "Jo");
    EXPECT_EQ(s.ContactEmail[1], "jo@acme.invalid");
    EXPECT_EQ(s.ContactPhone[1], "03 9999 0000");
    EXPECT_TRUE(s.ADPTestMode[1]);
    EXPECT_TRUE(s.NotesEnabled[1]);
    EXPECT_TRUE(s.LockoutEnabled);
    EXPECT_FALSE(s.CreateZeoLengthExportsEnabled);

    // A save writes booleans as True or False whatever spelling was read. It also writes keys for
    // untouched slots, as NotesEnabled0 shows.
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DATA", "TransFileFormat2"), "-");
    EXPECT_EQ(detail("DATA", "ClockImportExportDir1"), "/srv/adp");
    EXPECT_EQ(detail("DATA", "ADPTestMode1"), "True");
    EXPECT_EQ(detail("DATA", "NotesEnabled0"), "False");
    EXPECT_EQ(detail("DATA", "ContactPhone1"), "03 9999 0000");
    EXPECT_EQ(detail("DATA", "CreateZeoLengthExportsEnabled"), "False");
}

TEST_F(ExportKeys, OldUnnumberedKeysFillSlotZeroUntilItIsSaved) {
    // The unnumbered ClockSettingsDir and TransFileFormat keys fill slot 0 only when its numbered
    // keys are absent. The save always writes the numbered keys, so a later load reads those
    // instead of the old ones.
    const struct {
        const char* name;
        QByteArray lines;
        const char* folder; // nullptr: the program folder
        const char* format;
    } cases[] = {
        {"old keys", "ClockSettingsDir=/srv/old\r\nTransFileFormat=CSV\r\n", "/srv/old", "CSV"},
        {"numbered keys win",
         "ClockSettingsDir=/srv/old\r\nTransFileFormat=CSV\r\n"
         "ClockImportExportDir0=/srv/new\r\nTransFileFormat0=AMANO\r\n",
         "/srv/new", "AMANO"},
        {"neither", "", nullptr, "TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadFile("[DATA]\r\n" + c.lines);
        const QString expectedFolder = c.folder ? QString(c.folder) : folder.path();
        EXPECT_EQ(app.settings.ClockImportExportDir[0], expectedFolder);
        EXPECT_EQ(app.settings.TransFileFormat[0], c.format);
        ASSERT_TRUE(save()) << lastFailure.toStdString();
        EXPECT_EQ(detail("DATA", "TransFileFormat0"), c.format);
        EXPECT_EQ(detail("DATA", "ClockImportExportDir0"), expectedFolder);
    }
}

TEST_F(ExportKeys, LockTakesTheDesktopProductsDatabaseFolder) {
    // The sibling INI names a database file, and the loader keeps that file's folder with its
    // trailing separator. Because the lock flag is set, that folder replaces slot 0's own folder,
    // both in memory and in the next save.
    folder.writeFile("Tempovant.ini",
                     "[Database]\r\nDBFileName=/srv/tempovant/data/payroll.mdb\r\n");
    loadFile("[DATA]\r\nLockPrimaryExportToTempovant=True\r\nClockImportExportDir0=/srv/mine\r\n");
    EXPECT_TRUE(app.settings.DatabaseFound);
    EXPECT_EQ(app.settings.DatabaseFolder, "/srv/tempovant/data/");
    EXPECT_EQ(app.settings.ClockImportExportDir[0], "/srv/tempovant/data/");
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("DATA", "ClockImportExportDir0"), "/srv/tempovant/data/");
}

TEST_F(ExportKeys, UnlockedSlotKeepsItsFolderBesideTheDesktopProduct) {
    folder.writeFile("Tempovant.ini",
                     "[Database]\r\nDBFileName=/srv/tempovant/data/payroll.mdb\r\n");
    // Without the lock flag the database folder is still found and stored, but slot 0 keeps its
    // own folder.
    loadFile("[DATA]\r\nClockImportExportDir0=/srv/mine\r\n");
    EXPECT_TRUE(app.settings.DatabaseFound);
    EXPECT_EQ(app.settings.DatabaseFolder, "/srv/tempovant/data/");
    EXPECT_EQ(app.settings.ClockImportExportDir[0], "/srv/mine");
}

TEST_F(ExportKeys, LockRefusesAnEmptyOrRelativeDatabaseFolder) {
    // The stored database folder is DBFileName up to and including its last separator, and empty
    // when there is none. In every case the lock leaves slot 0 alone: an empty folder, a relative
    // one and a drive-letter path are all refused.
    const struct {
        const char* dbFileName;
        const char* databaseFolder;
    } cases[] = {{"payroll.mdb", ""},
                 {"D:\\Data\\payroll.mdb", "D:\\Data\\"},
                 {"data/payroll.mdb", "data/"},
                 {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbFileName);
        folder.writeFile("Tempovant.ini",
                         QByteArray("[Database]\r\nDBFileName=") + c.dbFileName + "\r\n");
        loadFile("[DATA]\r\nLockPrimaryExportToTempovant=True\r\n"
                 "ClockImportExportDir0=/srv/mine\r\n");
        EXPECT_TRUE(app.settings.DatabaseFound);
        EXPECT_EQ(app.settings.DatabaseFolder, c.databaseFolder);
        EXPECT_EQ(app.settings.ClockImportExportDir[0], "/srv/mine");
        ASSERT_TRUE(save()) << lastFailure.toStdString();
        EXPECT_EQ(detail("DATA", "ClockImportExportDir0"), "/srv/mine");
    }
}

TEST_F(ExportKeys, LockWithoutTheDesktopProductHasNoEffect) {
    // A DatabaseFolder left from an earlier load shows that, with no sibling INI, the loader
    // neither clears nor uses it, so the lock flag alone changes nothing.
    app.settings.DatabaseFolder = "/srv/earlier/";
    loadFile("[DATA]\r\nLockPrimaryExportToTempovant=True\r\nClockImportExportDir0=/srv/mine\r\n");
    EXPECT_FALSE(app.settings.DatabaseFound);
    EXPECT_EQ(app.settings.DatabaseFolder, "/srv/earlier/");
    EXPECT_EQ(app.settings.ClockImportExportDir[0], "/srv/mine");
}

} // namespace
