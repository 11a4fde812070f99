// The program's upload runs to legacy clocks against the legacy clock simulator: an upload
// file's lines matched to each clock, the clock settings files the program keeps, and what a
// run says of them.

#include "cloud/cloud_data_files.h"
#include "settings/data_files_fixture.h"
#include "support/legacy_program_fixture.h"
#include "support/test_family_services.h"

namespace {

using kl::test::LegacyProgramTest;

// Command 9 reads the clock's settings. The "~"-separated fields become one CRLF-ended line each
// in Clock<site>-<clock>.ini.
TEST_F(LegacyProgramTest, SettingsReadWritesOneLinePerField) {
    ASSERT_TRUE(startSim(R"({"settings": "Volume=3~Language=EN~Relay=2"})"));
    addClock("2");
    engine.subStartComms(9);
    EXPECT_EQ(folder.readFile("Time Clock Settings/Clock0001-0002.ini"),
              "Volume=3\r\nLanguage=EN\r\nRelay=2\r\n");
}

// A file placed where the settings folder belongs makes the write fail. The clock is asked only
// once, with a single RCS request and no retry, and one failure line is shown.
TEST_F(LegacyProgramTest, SettingsThatCannotBeKeptAreAskedForOnce) {
    ASSERT_TRUE(startSim(R"({"settings": "SerialNumber=A123"})"));
    addClock("2");
    folder.writeFile("Time Clock Settings", "a file where the folder belongs");
    engine.subStartComms(9);
    EXPECT_EQ(clockLines(),
              QStringList{"Clock # 1.2 -   Clock Set Read Fail: settings file not written"});
    EXPECT_EQ(received(), QStringList{"0001.0002 RCS "});
}

// The command line's run log names the missing file, not a silence of the clock: nothing was
// sent to it.
TEST_F(LegacyProgramTest, MissingSettingsFileIsTheReasonTheRunLogGives) {
    // Command 8 is run with no settings file for clock 1.2, so nothing reaches the clock.
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    app.flags.UnattendedMode = true;
    engine.subStartComms(8);
    EXPECT_TRUE(received().isEmpty());
    const QStringList runLog = runLogLines();
    // The run log holds exactly one line, and it ends with the full path of the missing file.
    ASSERT_EQ(runLog.size(), 1) << runLog.join('|').toStdString();
    EXPECT_TRUE(runLog[0].endsWith("not carried out: No Clock Settings data file was found at " +
                                   folder.filePath("Time Clock Settings/Clock0001-0002.ini")))
        << runLog[0].toStdString();
    ASSERT_FALSE(resultLines().isEmpty());
    EXPECT_TRUE(resultLines().constLast().endsWith(",FAILED!"));
}

TEST_F(LegacyProgramTest, LevelMessagesNotFullySupportedStillGoToTheNextClock) {
    // Every ULM is refused. The program reports each clock as uploaded but not fully supported and
    // still goes on to clock 1.3.
    ASSERT_TRUE(startSim(R"({"replies": {"ULM": [{"payload": "NACK"}]}})"));
    addClock("2");
    addClock("3");
    folder.writeFile("data/LevelMessages.txt", "****.****,1,Welcome\r\n");
    engine.subStartComms(12);
    EXPECT_EQ(
        clockLines(),
        (QStringList{"Clock # 1.2 - Level Messages Uploaded OK but not 100% supported - ULM",
                     "Clock # 1.3 - Level Messages Uploaded OK but not 100% supported - ULM"}));
    // The "****.****" line goes to both clocks with its address column removed.
    EXPECT_EQ(received(),
              (QStringList{"0001.0002 ULM 1,Welcome\r\n", "0001.0003 ULM 1,Welcome\r\n"}));
}

// A refused employee upload stops the run at clock 1.2, so clock 1.3 is never contacted. The user
// gets one dialog, titled DetailsUploadEmp.
TEST_F(LegacyProgramTest, RefusedEmployeesEndTheRun) {
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}],
                                         "UED": [{"payload": "NACK"}]}})"));
    addClock("2");
    addClock("3");
    folder.writeFile("data/Employee.txt", "****.****,30,Ann Lee\r\n");
    engine.subStartComms(10);
    EXPECT_EQ(clockLines().last(), "Clock # 1.2 - Employee Upload Fail - UED");
    EXPECT_TRUE(received().filter("0001.0003").isEmpty());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "DetailsUploadEmp");
}

TEST_F(LegacyProgramTest, ACloudEmployeeReachesTheClockInLatin1) {
    // The VER reply gives the clock a firmware version before the employee upload.
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}]}})"));
    addClock("2");
    kl::model::EmployeeRecord fromCloud;
    fromCloud.CardId = "30";
    fromCloud.Name = "José";
    fromCloud.LastName = "Lee";
    app.EmployeeTable = {fromCloud};
    // The cloud writer produces the employee file from the table, and the upload then reads that
    // file.
    ASSERT_TRUE(kl::cloud::blnWriteEmployeeFile(kl::test::TestFamilyServices(app).services()));
    engine.subStartComms(10);
    QByteArray uploaded;
    // An upload can span several UED frames, so their data is joined before searching.
    for (const auto& frame : sim.frames())
        if (frame.code == "UED")
            uploaded += frame.data;
    // \xE9 is é in Latin-1, so the clock gets one byte for it.
    EXPECT_TRUE(uploaded.contains("30,Jos\xE9 Lee")) << received().join('\n').toStdString();
}

// The job table takes all three lines. Clock 1.2 gets only the wildcard line and its own line,
// without the address column and with the wildcard line first. The 0009.0009 line is left out.
TEST_F(LegacyProgramTest, JobUploadFillsTheJobTable) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    folder.writeFile("data/JobCosting.txt",
                     "0001.0002,J7,Painting\r\n****.****,J1,Welding\r\n0009.0009,J2,Sanding\r\n");
    engine.subStartComms(16);
    EXPECT_EQ(app.JobTable.size(), 3u);
    EXPECT_EQ(received(), QStringList{"0001.0002 UJC J1,Welding\r\nJ7,Painting\r\n"});
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - Job costing Upload OK - UJC"});
}

TEST_F(LegacyProgramTest, HeldUploadFileReachesNoClock) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    folder.writeFile("data/Department.txt", "****.****,D1,Sales\r\n");
    // The lock is held for the rest of the test, so command 15 finds the file locked and contacts
    // no clock.
    const kl::test::HeldLock lock(folder.filePath("data/Department.txt"));
    engine.subStartComms(15);
    EXPECT_TRUE(lines.contains("Department.txt file has been locked by other application"));
    EXPECT_TRUE(received().isEmpty());
}

// Command 4 with a locked employee file sends nothing to either clock. Neither the result lines
// nor the run log may say Success, and the busy flag must be cleared.
TEST_F(LegacyProgramTest, HeldUploadFileInACommandLineRunContactsNoClockAndClaimsNoSuccess) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    addClock("3");
    app.flags.UnattendedMode = true;
    folder.writeFile("data/Employee.txt", "****.****,1234,John Smith\r\n");
    const kl::test::HeldLock lock(folder.filePath("data/Employee.txt"));
    engine.subStartComms(4);
    EXPECT_TRUE(received().isEmpty());
    const QStringList runFiles = resultLines() + runLogLines();
    EXPECT_TRUE(runFiles.filter("Success").isEmpty()) << runFiles.join('|').toStdString();
    EXPECT_FALSE(app.flags.CommsBusy);
}

// Upload requests reach clocks of every family through the upload record matching; a family
// that serves them its own way takes them over, says so, and no legacy frame goes out. (No
// cloud integration mode is set, so the cloud fails the job upload without a request.)
TEST_F(LegacyProgramTest, AnUploadAnotherFamilyTakesOverSendsNoLegacyFrame) {
    using kl::model::DeviceFamily;
    // Each case gives clock 1.2 a family, the command to run, the upload file that command uses,
    // and the line that family must show.
    const struct {
        DeviceFamily family;
        kl::model::CommandCode command;
        const char* file;
        const char* line;
    } cases[] = {
        {DeviceFamily::Cloud, 16, "JobCosting.txt",
         "Tempovant Cloud API  -  > Error Code400 Bad Request. Check API documentation"},
        {DeviceFamily::ZkTeco, 10, "Employee.txt",
         "Clock # 1.2 - Skipped command not supported on ZKTeco VF-Series"},
    };
    // The simulator and clock 1.2 are set up once. The loop changes only the clock's family.
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        app.ClockTable[0].DeviceFamily = c.family;
        folder.writeFile(QStringLiteral("data/") + c.file, "****.****,30,Ann Lee\r\n");
        // The shown lines are cleared before each case, so each check sees only its own run's
        // lines.
        lines.clear();
        engine.subStartComms(c.command);
        EXPECT_TRUE(lines.contains(c.line)) << lines.join('\n').toStdString();
        // The legacy simulator must receive nothing, because the other family handles the upload.
        EXPECT_TRUE(received().isEmpty());
    }
}

} // namespace
