// What the program's files make of the R7 commands: the clock settings file a settings read
// keeps, the employee list a payroll format converts and the stored profile a template upload
// sends.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "comms/clock_run_reporter.h"
#include "comms/command_state.h"
#include "comms/dashboard_progress.h"
#include "device_common/clock_list_builders.h"
#include "devices/r7/r7_family_branch.h"
#include "devices/r7/r7_version.h"
#include "model/command_code.h"
#include "settings/clock_files.h"
#include "support/no_result_files.h"
#include "support/r7_program_fixture.h"

namespace kl::test {
namespace {

using namespace devices::r7;
namespace Command = model::Command;

using R7ProgramFilesTest = R7ProgramTest;

// Two serials, the same clock each time: "../A1" must make the read return false and write no
// A1.ini, while "A1" must return true and write it into the clock settings folder.
TEST_F(R7ProgramFilesTest, SettingsReadKeepsTheReplyUnderASafeSerialOnly) {
    struct Case {
        QString serial;
        bool written;
    };
    for (const Case& c : {Case{"../A1", false}, Case{"A1", true}}) {
        SCOPED_TRACE(c.serial.toStdString());
        ASSERT_NO_FATAL_FAILURE(startClock({{"config", QJsonObject{{"Serial", c.serial}}}}));
        R7Call read = call();
        QString url;
        QString serial;
        EXPECT_EQ(blnR7GetClockSettings(read, url, serial), c.written);
        // The clock is asked for its config in both cases, so the serial is judged only after the
        // reply has come.
        EXPECT_EQ(sim->journal()[0].path, "/API/Config?");
        EXPECT_EQ(QFile::exists(settings::clockSettingsFolder() + "/A1.ini"), c.written);
        if (c.written) {
            EXPECT_EQ(read.resultText, "Read TimeClock Settings > Success");
        }
    }
    // After both cases, no A1.ini may sit in the test folder itself either.
    EXPECT_FALSE(QFile::exists(folder.filePath("A1.ini")));
}

// Employee.txt holds only a placeholder line, so the single employee expected can only come from
// converting TC-Employees.txt under the KRONOS format.
TEST_F(R7ProgramFilesTest, WithKronosTheEmployeesComeFromTheConvertedProgramFolderFile) {
    app.settings.TransFileFormat[0] = "KRONOS";
    folder.writeFile("data/Employee.txt", "****.****,1,Data Folder\r\n");
    // A header row, then one employee: card "0042" is expected as "42", and First and Last are
    // joined as "Kim Lee".
    folder.writeFile("data/TC-Employees.txt", "Number,First,Last,Region\r\n0042,Kim,Lee,North\r\n");
    std::vector<model::EmployeeRecord> employees;
    ASSERT_TRUE(device_common::blnBuildClockEmployees(TestFamilyServices(app).services(),
                                                      app.ClockTable[0], employees));
    ASSERT_EQ(employees.size(), 1u);
    EXPECT_EQ(employees[0].CardId, "42");
    EXPECT_EQ(employees[0].Name, "Kim Lee");
}

// The profile a template download stores is the one a template upload sends back, whole.
TEST_F(R7ProgramFilesTest, ADownloadedProfileGoesBackWhole) {
    // One employee on the clock, card 77, with a PIN, a type and two finger templates, so the
    // upload's body can be checked field by field.
    startClock({{"employees", QJsonArray{QJsonObject{
                                  {"CardID", "77"},
                                  {"Pin", "4321"},
                                  {"Type", "1"},
                                  {"RegisteredFingers", 2},
                                  {"BioTemplates",
                                   QJsonArray{QJsonObject{{"Finger", "1"}, {"Image", "AAA"}},
                                              QJsonObject{{"Finger", "2"}, {"Image", "BBB"}}}}}}}});
    R7FamilyBranch branch{familyServices.services(), facts(), clockings};
    NoResultFiles results;
    comms::DashboardProgress bar(app.ClockTable);
    // The log is cleared first so that its first line belongs to this command; the text before the
    // first space is dropped, so "x Clock # 1.2 - ..." gives "Clock # 1.2 - ...".
    const auto send = [&](model::CommandCode command) {
        app.messageLog.clear();
        comms::ClockRunReporter reporter(app, results, bar, 0);
        command_run::RunSession session(app.ClockTable[0], 0, command,
                                        command_run::CancelToken(app.flags), reporter,
                                        comms::commandInputs(app.run));
        comms::keepFindings(app.run, branch.sendCommand(session).learned);
        return app.messageLog.text().section("\r\n", 0, 0).section(' ', 1);
    };
    app.CurrentEmployee.CardId = "77";
    EXPECT_EQ(send(Command::DownloadTemplates), "Clock # 1.2 - Downloaded User#77 finger tempate");
    // The current employee is emptied so that the upload's user comes only from TemplateUserId.
    app.CurrentEmployee = model::EmployeeRecord();
    app.run.TemplateUserId = 77;
    EXPECT_EQ(send(Command::UploadTemplate), "Clock # 1.2 - Uploaded User#77 finger tempate");
    // The last request the clock had is the upload, and its body carries the profile sent back.
    const QJsonObject element =
        QJsonDocument::fromJson(sim->journal().last().body).object()["Employees"][0].toObject();
    EXPECT_EQ(element["Pin"], "4321");
    EXPECT_EQ(element["Type"], "1");
    EXPECT_EQ(element["BioTemplates"][1].toObject()["Image"], "BBB");

    // No profile was downloaded for 78, so the upload reports that it sent nothing.
    app.run.TemplateUserId = 78;
    EXPECT_EQ(send(Command::UploadTemplate),
              "Clock # 1.2 - > No stored profile of User#78: nothing sent");
}

} // namespace
} // namespace kl::test
