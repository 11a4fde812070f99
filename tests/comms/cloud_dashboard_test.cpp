/*
 * Tests the dashboard against a cloud simulator. The fixture starts the simulator with a JSON
 * scenario, adds one cloud clock and an external database section pointing at the simulator,
 * writes the site and loads it. Each test then clicks Start with a highlighted command and checks
 * the message log, the status icons from subSystemCheck, the simulator's request log and the data
 * files written.
 */
#include "cloud/cloud_sim.h"
#include "comms/status_indicators.h"
#include "settings/scrambler.h"
#include "support/dashboard_fixture.h"

namespace {

using kl::test::DashboardFixture;

// A site with one clock served through the cloud, in Desktop Mode of version 2, pointed at
// the simulator with the key "K".
class CloudDashboard : public DashboardFixture {
protected:
    bool startCloud(const QByteArray& scenario, const QString& apiMode = "0",
                    const QString& commandProfile = "0,T") {
        // A simulator that fails to start is reported here, and the false return lets ASSERT_TRUE
        // end the test before anything is written.
        if (!cloudSim.start(scenario)) {
            ADD_FAILURE() << cloudSim.failure().toStdString();
            return false;
        }
        kl::test::TestClock clock;
        clock.name = "Cloud";
        clock.family = kl::model::DeviceFamily::Cloud;
        site.clocks << clock;
        site.commandProfile = commandProfile;
        kl::state::AppContext scrambling;
        // The consumer key goes into the settings scrambled by strEncryptXOR with the default
        // KeyMaterial's ScramblerKey, not as the plain "K".
        const QString key = kl::settings::strEncryptXOR(scrambling.reporter,
                                                        kl::model::KeyMaterial{}.ScramblerKey, "K");
        // APIMode "0" is the Desktop Mode and "1" the Cloud Mode used by the tests below.
        site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                          << "Enabled=True"
                          << "ConnectionType=Tempovant Cloud APIv2"
                          << "APIMode=" + apiMode << "APIEndPointURL=" + cloudSim.baseUrl()
                          << "ConsumerKey=" + key;
        // The site must be written before load(), which reads it back.
        writeSite();
        return load();
    }

    // A command profile that offers `commands` and no other.
    static QString profileOffering(const QList<int>& commands) {
        QStringList entries;
        // Every code from 0 up to the last listed one gets an entry, so `commands` must be
        // non-empty and end with its largest code. For example, {22, 23} gives
        // "0,F~1,F~…~21,F~22,T~23,T".
        for (int code = 0; code <= commands.last(); ++code)
            entries << QString::number(code) + (commands.contains(code) ? ",T" : ",F");
        return entries.join('~');
    }

    kl::comms::StatusIcons icons() {
        // A fresh StatusIcons on each call, so each check sees only what subSystemCheck sets now.
        kl::comms::StatusIcons shown;
        kl::comms::subSystemCheck(app, shown);
        return shown;
    }

    kl::test::CloudSim cloudSim;
};

TEST_F(CloudDashboard, PollingACloudClockShowsItsPendingRecordsAndTheCloudIcon) {
    ASSERT_TRUE(startCloud(R"({"pendingClockingRecords": 3})"));
    // Before any poll, a cloud clock shows the warning icon.
    EXPECT_TRUE(icons().CloudWarning);

    dashboard->cmdStart_Click();
    EXPECT_TRUE(app.messageLog.text().contains("Tempovant Cloud API - User Record(s) Available"))
        << app.messageLog.text().toStdString();
    EXPECT_TRUE(icons().Cloud);
    EXPECT_FALSE(icons().CloudWarning);
    // One click polls the service once.
    EXPECT_EQ(cloudSim.requests().size(), 1);

    // Changing the key in memory skips the settings file, and the simulator answers this key with
    // 401.
    app.ExtDbSettings.ConsumerKey = "refused";
    dashboard->cmdStart_Click();
    EXPECT_TRUE(app.messageLog.text().contains(
        "Tempovant Cloud API  -  > Error Code401 Unauthorised. Check API Credentials"))
        << app.messageLog.text().toStdString();
    EXPECT_TRUE(icons().CloudWarning);
}

// In Cloud Mode the dashboard offers the downloads of jobs, departments and employees; each
// rewrites its upload file from what the cloud holds.
TEST_F(CloudDashboard, ACloudModeClockTakesJobsDepartmentsAndEmployeesFromTheCloud) {
    ASSERT_TRUE(
        startCloud(R"({"jobs": [{"JobName": "Paint", "JobNumber": "7", "JobActivityLevel": 2},
                                       {"JobName": "Sales", "JobNumber": "D1", "JobActivityLevel": 1}],
                              "employees": [{"EmployeeFirstName": "Ann", "EmployeeLastName": "Lee",
                                             "EmployeeCardNumber": "1234"}]})",
                   "1", profileOffering({18, 19, 20})));
    const char* notes[] = {"Downloaded (1) Jobs", "Downloaded (1) Departments",
                           "Downloaded (1) Employees"};
    // Rows follow the offered commands 18, 19 and 20, so the notes must stay in that order.
    for (qsizetype row = 0; row < 3; ++row) {
        dashboard->setHighlightedCommand(row);
        dashboard->cmdStart_Click();
        EXPECT_TRUE(app.messageLog.text().contains(QString("Tempovant Cloud API - ") + notes[row]))
            << app.messageLog.text().toStdString();
    }
    // The job at activity level 2 lands in JobCosting.txt and the one at level 1 in
    // Department.txt.
    EXPECT_EQ(folder.readFile("Data/JobCosting.txt"), "****.****,7,Paint\r\r\n");
    EXPECT_EQ(folder.readFile("Data/Department.txt"), "****.****,D1,Sales\r\r\n");
    EXPECT_EQ(folder.readFile("Data/Employee.txt"), "****.****,1234,Ann Lee\r\n");
}

// In Desktop Mode the dashboard offers the uploads of job costings and employees.
TEST_F(CloudDashboard, ADesktopModeClockSendsJobCostingsAndEmployeesToTheCloud) {
    ASSERT_TRUE(startCloud("{}", "0", profileOffering({22, 23})));
    // The upload rows leave JobId and EmployeeId empty, while the files read back from the
    // simulator hold the ids it assigned.
    folder.writeFile("Data/JOBCostingToCloud.txt",
                     "JobId,JobName,JobNumber,JobActivityLevel,JobStatus\r\n,Paint,7,2,Active\r\n");
    folder.writeFile("Data/EmployeesToCloud.txt",
                     "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                     "EmployeeStatus\r\n,Ann,Lee,1234,Active\r\n");
    for (qsizetype row = 0; row < 2; ++row) {
        dashboard->setHighlightedCommand(row);
        dashboard->cmdStart_Click();
        EXPECT_TRUE(app.messageLog.text().contains("Tempovant Cloud API - Upload Complete"))
            << app.messageLog.text().toStdString();
    }
    EXPECT_EQ(folder.readFile("Data/JobCostingFromCloud.txt"),
              "JobId,JobName,JobNumber,JobActivityLevel,JobStatus\r\nJ1,Paint,7,2,Active\r\n");
    EXPECT_EQ(folder.readFile("Data/EmployeesFromCloud.txt"),
              "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,EmployeeStatus\r\n"
              "E1,Ann,Lee,1234,Active\r\n");
}

} // namespace
