/*
 * Exercises the upload triggers that decide whether a data file must be sent to a receiver.
 * check() compares the file in the first import/export folder with what the GivenStore holds for
 * that receiver, and record() writes that check back so the same file no longer counts as a
 * change. The fixture builds the folder, the store on UploadsGiven.txt and the triggers in that
 * order, and the triggers read and write through the shared store. The tests also cover noted
 * refusals, a fresh store standing for the next start, the Employee source following the first
 * export format, and the templates stamp read from KVDClock.ini.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "model/clock_record.h"
#include "scheduler/template_stamps.h"
#include "scheduler/upload_triggers.h"
#include "state/app_context.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;
using kl::scheduler::UploadFile;

namespace {

class UploadTriggersTest : public ::testing::Test {
protected:
    // Slot 0 of the import/export folders is where check() looks for each data file, so every file
    // a test writes must land in this temporary folder.
    UploadTriggersTest() { settings.ClockImportExportDir[0] = folder.path(); }

    // Writes `name` with its modification time `secondsAgo` seconds back.
    void writeDataFile(const QString& name, int secondsAgo) {
        // The content does not matter to the triggers. Writing sets the modification time to now,
        // which is why the time is set afterwards.
        folder.writeFile(name, "1,Smith\r\n");
        // QFile::setFileTime only works on an open file, so the file is opened even though nothing
        // more is written.
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }
    // Acts as a successful upload does: it checks, then records what was seen, and fails the test
    // if record() reports a failure. It returns whether the check saw a change, meaning whether
    // the file would have been sent. The receiver defaults to the clock address 0001.0001.
    bool checkAndRecord(UploadFile file, const QString& receiver = u"0001.0001"_s) {
        const kl::scheduler::UploadFileCheck seen = triggers.check(file, settings, receiver);
        QString failure;
        EXPECT_TRUE(triggers.record(seen, failure)) << failure.toStdString();
        // This is the value from before the record, so a true result means that this call found
        // something new.
        return seen.changed;
    }

    // Members are built in declaration order. The folder must exist before the store takes a path
    // in it, and the store must exist before the triggers take it by reference.
    kl::test::TempProgramFolder folder;
    kl::model::SettingsRecord settings;
    kl::scheduler::GivenStore given{folder.filePath(u"UploadsGiven.txt"_s)};
    kl::scheduler::UploadFileTriggers triggers{given};
};

// Department.txt is never written, so a file that is absent never counts as a change, not even the
// first time.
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
    // The file moves 4900 seconds further back in time. This still counts as a change, so the
    // trigger compares for a different time, not only for a newer one.
    writeDataFile(u"JobCosting.txt"_s, 5000);
    // The check is not recorded here, which stands for a failed upload.
    EXPECT_TRUE(triggers.check(UploadFile::JobCosting, settings, u"0001.0001"_s).changed);
    // A failed upload records nothing, so the next run sends the file again.
    EXPECT_TRUE(triggers.check(UploadFile::JobCosting, settings, u"0001.0001"_s).changed);
}

// What one clock was given stands for no other.
TEST_F(UploadTriggersTest, EachReceiverIsGivenTheFileOnce) {
    writeDataFile(u"Relay.txt"_s, 100);
    EXPECT_TRUE(checkAndRecord(UploadFile::Relay, u"0001.0001"_s));
    EXPECT_TRUE(checkAndRecord(UploadFile::Relay, u"0001.0002"_s));
    // The cloud account is a receiver key in its own right, beside the clock addresses.
    EXPECT_TRUE(checkAndRecord(UploadFile::Relay, kl::scheduler::CloudAccount));
    // Only 0001.0002 is checked again, and it has already been recorded, so it sees no change.
    EXPECT_FALSE(checkAndRecord(UploadFile::Relay, u"0001.0002"_s));
}

// What each receiver took is read back by the next start; a file the program cannot take as
// its own counts as nothing given, and says why once.
TEST_F(UploadTriggersTest, WhatWasGivenOutlastsTheStart) {
    writeDataFile(u"Relay.txt"_s, 100);
    ASSERT_TRUE(checkAndRecord(UploadFile::Relay, u"0001.0001"_s));
    // A second store and trigger set over the same file stands for a restart of the program.
    kl::scheduler::GivenStore nextStart(folder.filePath(u"UploadsGiven.txt"_s));
    kl::scheduler::UploadFileTriggers nextTriggers(nextStart);
    EXPECT_FALSE(nextTriggers.check(UploadFile::Relay, settings, u"0001.0001"_s).changed);
    EXPECT_TRUE(nextTriggers.check(UploadFile::Relay, settings, u"0001.0002"_s).changed);
    // A store file that was read without trouble leaves no read failure behind.
    EXPECT_TRUE(nextStart.takeReadFailure().isEmpty());

    QFile::remove(folder.filePath(u"UploadsGiven.txt"_s));
    // The store file is replaced by a symbolic link to Relay.txt. The store treats the linked file
    // as holding nothing given, so a receiver that was recorded before sees a change again.
    ASSERT_TRUE(
        QFile::link(folder.filePath(u"Relay.txt"_s), folder.filePath(u"UploadsGiven.txt"_s)));
    kl::scheduler::GivenStore linked(folder.filePath(u"UploadsGiven.txt"_s));
    EXPECT_TRUE(kl::scheduler::UploadFileTriggers(linked)
                    .check(UploadFile::Relay, settings, u"0001.0001"_s)
                    .changed);
    // The read failure is handed out once. The second take gets empty text, so the cause is
    // reported only one time.
    EXPECT_FALSE(linked.takeReadFailure().isEmpty());
    EXPECT_TRUE(linked.takeReadFailure().isEmpty());
}

// A file a receiver could not be sent is not offered to it again until a source changes.
TEST_F(UploadTriggersTest, RefusedFileWaitsForItsNextChange) {
    writeDataFile(u"Employee.txt"_s, 100);
    const kl::scheduler::UploadFileCheck first =
        triggers.check(UploadFile::Employee, settings, u"0001.0001"_s);
    ASSERT_FALSE(first.refusedBefore);
    // noteRefused marks this check's file as refused for this receiver only. Nothing is recorded
    // as given.
    triggers.noteRefused(first);
    EXPECT_TRUE(triggers.check(UploadFile::Employee, settings, u"0001.0001"_s).refusedBefore);
    // Another receiver has its own refusals, so the same file is still offered to it.
    EXPECT_FALSE(triggers.check(UploadFile::Employee, settings, u"0001.0002"_s).refusedBefore);
    // Rewriting the file with a new time (50 seconds ago instead of 100) makes it a new source, so
    // the earlier refusal no longer applies.
    writeDataFile(u"Employee.txt"_s, 50);
    EXPECT_FALSE(triggers.check(UploadFile::Employee, settings, u"0001.0001"_s).refusedBefore);
}

TEST_F(UploadTriggersTest, EmployeeCheckFollowsTheFormatsSourceFile) {
    writeDataFile(u"Employee.txt"_s, 100);
    ASSERT_TRUE(checkAndRecord(UploadFile::Employee));
    // With the default format these two files are not the Employee source, so writing them is no
    // change.
    writeDataFile(u"TC-Employees.txt"_s, 50);
    writeDataFile(u"contacts.csv"_s, 40);
    EXPECT_FALSE(checkAndRecord(UploadFile::Employee));
    // Setting slot 0's format to this value makes the check follow another source file, which this
    // stamp has never seen.
    settings.TransFileFormat[0] = u"kronos"_s;
    EXPECT_TRUE(checkAndRecord(UploadFile::Employee));
    // One stamp serves both sources, so switching the format is a change again.
    settings.TransFileFormat[0] = u"SHIFTHARBOR"_s;
    EXPECT_TRUE(checkAndRecord(UploadFile::Employee));
    // After the switch has been recorded, the same format and files give no change.
    EXPECT_FALSE(checkAndRecord(UploadFile::Employee));
}

// A clock is given the templates once, and a file without lines of clocks, as an older version
// wrote it, says what every clock of the table was given in LastUploadedBiometrics.
TEST(TemplateStamps, ClockHasTheTemplatesItsLineOrTheUploadedStampNames) {
    const QByteArray modified = "LastModifiedBiometrics=02/03/2022 10:00:00\r\n";
    const struct {
        QByteArray file;
        bool given;
    } cases[] = {
        {"[DATA]\r\n" + modified, false},
        {"[DATA]\r\n" + modified + "LastUploadedBiometrics=01/03/2022 10:00:00\r\n", false},
        {"[DATA]\r\n" + modified + "LastUploadedBiometrics=02/03/2022 10:00:00\r\n", true},
        {"[DATA]\r\n" + modified + "LastUploadedBiometrics=garbage\r\n", false},
        {"[DATA]\r\n" + modified +
             "LastUploadedBiometrics=01/03/2022 10:00:00\r\n"
             "[UPLOADED_BIOMETRICS]\r\n0001.0002=02/03/2022 10:00:00\r\n",
         true},
        {"[DATA]\r\n" + modified +
             "LastUploadedBiometrics=02/03/2022 10:00:00\r\n"
             "[UPLOADED_BIOMETRICS]\r\n0001.0002=01/03/2022 10:00:00\r\n",
         false},
    };
    kl::model::ClockRecord clock;
    // Site 1 and clock 2 form the address 0001.0002, which is the key used in the
    // [UPLOADED_BIOMETRICS] lines of the cases.
    clock.SiteNumber = u"1"_s;
    clock.ClockNumber = u"2"_s;
    for (const auto& c : cases) {
        // Each case gets a new folder, context and store, so nothing read or recorded carries over
        // from one case to the next.
        kl::test::TempProgramFolder folder;
        folder.writeFile(u"KVDClock.ini"_s, c.file);
        kl::state::AppContext app;
        app.ClockTable.push_back(clock);
        kl::scheduler::GivenStore given(folder.filePath(u"UploadsGiven.txt"_s));
        const QString stamp = kl::scheduler::templatesStamp(app);
        // The stamp comes from LastModifiedBiometrics alone, so it is the same in every case. Only
        // the given answer varies.
        EXPECT_EQ(stamp, u"02/03/2022 10:00:00"_s);
        EXPECT_EQ(kl::scheduler::clockHasTemplates(app, given, clock, stamp), c.given)
            << c.file.data();
    }
}

} // namespace
