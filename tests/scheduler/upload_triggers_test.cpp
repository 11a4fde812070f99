#include <gtest/gtest.h>

#include <QFile>

#include "scheduler/upload_triggers.h"
#include "state/app_context.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;
using kl::scheduler::UploadFile;

namespace {

class UploadTriggersTest : public ::testing::Test {
protected:
    UploadTriggersTest() { settings.ClockImportExportDir[0] = folder.path(); }

    // Writes `name` with its modification time `secondsAgo` seconds back.
    void writeDataFile(const QString& name, int secondsAgo) {
        folder.writeFile(name, "1,Smith\r\n");
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }
    bool checkAndRecord(UploadFile file) {
        const kl::scheduler::UploadFileCheck seen = triggers.check(file, settings);
        triggers.record(seen);
        return seen.changed;
    }

    kl::test::TempProgramFolder folder;
    kl::model::SettingsRecord settings;
    kl::scheduler::UploadFileTriggers triggers;
};

TEST_F(UploadTriggersTest, ExistingFileChangesOnceAfterStartAndMissingOneNever) {
    writeDataFile(u"Relay.txt"_s, 100);
    EXPECT_TRUE(checkAndRecord(UploadFile::Relay));
    EXPECT_FALSE(checkAndRecord(UploadFile::Relay));
    EXPECT_FALSE(checkAndRecord(UploadFile::Department));
    EXPECT_FALSE(checkAndRecord(UploadFile::Department));
}

TEST_F(UploadTriggersTest, OlderCopyIsAChangeAndAnUnrecordedCheckStaysChanged) {
    writeDataFile(u"JobCosting.txt"_s, 100);
    ASSERT_TRUE(checkAndRecord(UploadFile::JobCosting));
    writeDataFile(u"JobCosting.txt"_s, 5000);
    EXPECT_TRUE(triggers.check(UploadFile::JobCosting, settings).changed);
    // A failed upload records nothing, so the next run sends the file again.
    EXPECT_TRUE(triggers.check(UploadFile::JobCosting, settings).changed);
}

TEST_F(UploadTriggersTest, EmployeeCheckFollowsTheFormatsSourceFile) {
    writeDataFile(u"Employee.txt"_s, 100);
    ASSERT_TRUE(checkAndRecord(UploadFile::Employee));
    writeDataFile(u"TC-Employees.txt"_s, 50);
    writeDataFile(u"contacts.csv"_s, 40);
    EXPECT_FALSE(checkAndRecord(UploadFile::Employee));
    settings.TransFileFormat[0] = u"kronos"_s;
    EXPECT_TRUE(checkAndRecord(UploadFile::Employee));
    // One stamp serves both sources, so switching the format is a change again.
    settings.TransFileFormat[0] = u"SHIFTHARBOR"_s;
    EXPECT_TRUE(checkAndRecord(UploadFile::Employee));
    EXPECT_FALSE(checkAndRecord(UploadFile::Employee));
}

TEST(BioProfileCheck, ChangedUnlessBothStampsHoldTheSameText) {
    const struct {
        QByteArray keys;
        bool changed;
    } cases[] = {
        {"", true},
        {"LastModifiedBiometrics=01/03/2022 10:00:00\r\n"
         "LastUploadedBiometrics=01/03/2022 10:00:00\r\n",
         false},
        {"LastModifiedBiometrics=02/03/2022 10:00:00\r\n"
         "LastUploadedBiometrics=01/03/2022 10:00:00\r\n",
         true},
        {"LastModifiedBiometrics=garbage\r\nLastUploadedBiometrics=garbage\r\n", true},
    };
    for (const auto& c : cases) {
        kl::test::TempProgramFolder folder;
        folder.writeFile(u"KVDClock.ini"_s, "[DATA]\r\n" + c.keys);
        kl::state::AppContext app;
        EXPECT_EQ(kl::scheduler::blnCheckBioProfileHasChanged(app), c.changed) << c.keys.data();
    }
}

} // namespace
