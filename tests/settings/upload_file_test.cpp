/*
 * Tests blnLoadFileDetails, which reads an upload text file from the data folder into
 * app.FileDetailsTable as key and payload records, setting FileDetailsCount and FileLoadError. A
 * missing file is logged and, unless the run is unattended or on the repeat schedule, shown in a
 * dialog. A locked file sets FileLockedError, and anything but a plain file is refused. Each test
 * plants files with writeData and checks the records, the audit log and the dialogs.
 */
#include <gtest/gtest.h>

#include "data_files_fixture.h"
#include "settings/upload_file.h"
#include "support/planted_files.h"

using namespace kl::model;
using namespace kl::settings;

namespace {

class UploadFile : public kl::test::DataFilesTest {
protected:
    bool load(const QString& name) { return blnLoadFileDetails(app, dataPath(name)); }
    // Writes each record as "Key|Payload", so the empty record every successful load here leaves
    // at the end shows as "|".
    QStringList records() const {
        QStringList list;
        for (const FileDetailsRecord& record : app.FileDetailsTable)
            list << record.Key + "|" + record.Payload;
        return list;
    }
};

// An empty file still yields the trailing empty record, which the count of 0 leaves out.
TEST_F(UploadFile, EmptyFileGivesOneEmptyRecord) {
    writeData("Relay.txt", "");
    ASSERT_TRUE(load("Relay.txt"));
    EXPECT_EQ(app.FileDetailsCount, 0);
    EXPECT_EQ(records(), QStringList({"|"}));
}

// A kept line's first nine characters are the key and everything after the tenth is the payload;
// LF-only endings work too, and FileDetailsCount counts the four real records.
TEST_F(UploadFile, KeepsLinesOfTenOrMoreCharactersInFileOrder) {
    writeData("JobCosting.txt", "0001.0002\r\n"   // 9 characters: skipped
                                "0001.0002,\r\n"  // 10: empty payload
                                "****.****,X\r\n" // the example line
                                "short\r\n"
                                "0001.0002;P,Q\n"   // the tenth character is not examined
                                "****.****,X\r\n"); // equal keys are all kept
    ASSERT_TRUE(load("JobCosting.txt"));
    EXPECT_EQ(app.FileDetailsCount, 4);
    EXPECT_EQ(records(),
              QStringList({"0001.0002|", "****.****|X", "0001.0002|P,Q", "****.****|X", "|"}));
    EXPECT_EQ(app.FileLoadError, 0);
}

// The file is found whatever the case of its name on disk.
TEST_F(UploadFile, FileNameMatchesWithoutCase) {
    writeData("JOBCOSTING.TXT", "****.****,J1\r\n");
    ASSERT_TRUE(load("JobCosting.txt"));
    EXPECT_EQ(records(), QStringList({"****.****|J1", "|"}));
}

// A failed load returns false and leaves the earlier table and count; the dialog text puts the
// path after a CRLF.
TEST_F(UploadFile, MissingFileIsLoggedAndShownWhenSomeoneIsThere) {
    writeData("Relay.txt", "****.****,R1\r\n");
    ASSERT_TRUE(load("Relay.txt"));
    EXPECT_FALSE(load("Department.txt"));
    const QString path = dataPath("Department.txt");
    EXPECT_TRUE(auditLog().contains("ERROR: File not found " + path));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Loading File ERROR");
    EXPECT_EQ(dialogs.asked()[0].text,
              "Data file is not where it was expected.  The file path it was looking for was "
              "\r\n" +
                  path);
    EXPECT_EQ(dialogs.asked()[0].style, kl::platform::MsgBoxStyle::Information);
    EXPECT_EQ(records(), QStringList({"****.****|R1", "|"})) << "the last load stays";
    EXPECT_EQ(app.FileDetailsCount, 1);
}

// Either UnattendedMode or RepeatEnabled suppresses the box, while the log line is written both
// times.
TEST_F(UploadFile, MissingFileShowsNoBoxUnattendedOrOnTheRepeatSchedule) {
    app.flags.UnattendedMode = true;
    EXPECT_FALSE(load("Relay.txt"));
    app.flags.UnattendedMode = false;
    app.settings.RepeatEnabled = true;
    EXPECT_FALSE(load("Relay.txt"));
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_EQ(auditLog().count("ERROR: File not found "), 2);
}

// While HeldLock holds the file the load fails and the count drops to 0, unlike the missing-file
// case; after release a load resets the error to 0.
TEST_F(UploadFile, LockedFileSetsTheLockError) {
    writeData("Employee.txt", "****.****,1,A B\r\n");
    {
        kl::test::HeldLock writer(dataPath("Employee.txt"));
        EXPECT_FALSE(load("Employee.txt"));
        EXPECT_EQ(app.FileLoadError, FileLockedError);
        EXPECT_EQ(app.FileDetailsCount, 0);
    }
    ASSERT_TRUE(load("Employee.txt"));
    EXPECT_EQ(app.FileLoadError, 0);
    EXPECT_EQ(app.FileDetailsCount, 1);
    EXPECT_TRUE(dialogs.asked().empty());
}

// An upload file is what other programs leave, maybe as another user: that user's plain file
// is read and its owner said; a link, a pipe or a folder is refused at once and named, and no
// record or log holds anything of a private file a link leads to.
TEST_F(UploadFile, OnlyAPlainFileIsReadAndAnotherUsersIsSaid) {
    app.settings.LogGeneralErrors = true;
    app.flags.UnattendedMode = true;
    const QString path = dataPath("Employee.txt");
    // For each planted kind only another user's plain file loads; every other kind fails with a
    // count of 0 and a refusal line naming the path.
    for (const kl::test::PlantedCase& c : kl::test::PlantedCases) {
        SCOPED_TRACE(c.name);
        kl::test::plant(c.kind, path, folder.filePath("private.csv"), "****.****,1,Their Name\r\n");
        bool loaded = false;
        kl::test::readsPromptly(path, [&] { loaded = load("Employee.txt"); });
        const QString audit = auditLog();
        if (c.kind == kl::test::Planted::OtherUsersFile) {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(records(), QStringList({"****.****|1,Their Name", "|"}));
            EXPECT_TRUE(audit.contains(path + " belongs to another user")) << audit.toStdString();
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(app.FileDetailsCount, 0);
            EXPECT_TRUE(audit.contains("Refused " + path + ": ")) << audit.toStdString();
        }
        // In every case neither the records nor the audit log hold any of the private file's text.
        EXPECT_FALSE(records().join('\n').contains(kl::test::PrivateText));
        EXPECT_FALSE(audit.contains(kl::test::PrivateText));
    }
}

} // namespace
