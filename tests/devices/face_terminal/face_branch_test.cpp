#include "devices/face_terminal/face_family_branch.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "legacy/link/link_services.h"
#include "model/command_code.h"
#include "support/dashboard_fixture.h"

namespace kl::test {
namespace {

namespace Command = legacy::link::Command;

// Keeps the messages of the result-file lines.
class ResultMessages final : public legacy::link::LinkServices {
public:
    void closeSerialPort() override {}
    void subWriteRunLogLine(const QString&) override {}
    void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                               const QString&, const QString& message) override {
        messages << message;
    }
    QStringList messages;
};

class FaceBranchTest : public FaceTerminalTest {
protected:
    // Runs `command` as the per-clock dispatch does and returns the clock's last message line.
    QString send(legacy::link::CommandCode command) {
        app.run.LastResultOk = false;
        app.run.CommandSucceeded = 0;
        app.messageLog.clear();
        results.messages.clear();
        EXPECT_TRUE(branch.sendCommand(0, command));
        return app.messageLog.text().section("\r\n", 0, 0).section(' ', 1);
    }

    ResultMessages results;
    devices::face_terminal::FaceTerminalBranch branch{app, results};
};

TEST_F(FaceBranchTest, LinesAndFlagsOfEachOutcome) {
    startTerminal({{"information", QJsonObject{{"version", "1.4"}, {"personCount", 0}}},
                   {"generate", 2},
                   {"faults", QJsonObject{{"POST /restartDevice", QJsonObject{{"drop", true}}}}}});
    struct Case {
        legacy::link::CommandCode command;
        QString line;
        bool lastResultOk;
        qint16 commandSucceeded;
    };
    const QList<Case> cases{
        {Command::Poll, "Clock # 1.2 - Poll Request [Pending clockings]", true, 1},
        {Command::ReadSettings, "Clock # 1.2 - MODEL=Uface FWV=1.4", true, 1},
        {Command::GetStatus, "Clock # 1.2 - MODEL=Uface FWV=1.4", true, 1},
        {Command::SoftReset, "Clock # 1.2 - > Timed Out", false, 0},
        {Command::DownloadWithClear, "Clock # 1.2 - Download Complete", true, 1},
        {Command::WriteSettings, "Clock # 1.2 - Skipped command not supported on Uface Series",
         false, 0},
        {Command::DeleteStoredClockings, "Clock # 1.2 - > No clockings to delete: nothing sent",
         false, 0},
        {Command::UploadEmployees,
         "Clock # 1.2 - > Upload Employees sends the employee upload file's records only: "
         "nothing sent",
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(send(c.command), c.line);
        EXPECT_EQ(app.run.LastResultOk, c.lastResultOk);
        EXPECT_EQ(app.run.CommandSucceeded, c.commandSucceeded);
    }
    EXPECT_TRUE(sim->records().isEmpty());
    // Command 48 sent nothing: the one delete is the download's.
    int deletes = 0;
    for (const FaceRequest& request : sim->journal())
        deletes += request.path == "/newDeleteRecordsByUnixTime";
    EXPECT_EQ(deletes, 1);
}

TEST_F(FaceBranchTest, CommandsNotDoneLeaveTheOutcomeFailed) {
    startTerminal();
    app.flags.UnattendedMode = true;
    for (const legacy::link::CommandCode command :
         {Command::UploadEmployees, Command::WriteConfigurationDefaults, Command::SetDirectionMode,
          Command::DeleteStoredClockings}) {
        SCOPED_TRACE(command);
        send(command);
        EXPECT_EQ(results.messages.value(1), "Processing...");
        EXPECT_FALSE(app.run.LastResultOk);
    }
    EXPECT_TRUE(sim->journal().isEmpty());
}

TEST_F(FaceBranchTest, ADeviceKeyThatDidNotComeLeavesNoOldKey) {
    startTerminal({{"deviceKey", "84E0F42A"}});
    send(Command::ReadDeviceKey);
    EXPECT_EQ(branch.reads().UfaceKey.DeviceKey, "84E0F42A");
    sim.reset();
    EXPECT_EQ(send(Command::ReadDeviceKey), "Clock # 1.2 - > Timed Out");
    EXPECT_EQ(branch.reads().UfaceKey.DeviceKey, "");
}

// A site whose one clock, 1.1, is a face terminal on the simulator, with no password, as a new
// installation leaves it.
class FaceSiteTest : public DashboardFixture {
protected:
    bool highlight(qint16 command) {
        const auto& entries = dashboard->commandEntries();
        for (qsizetype row = 0; row < entries.size(); ++row) {
            if (entries[row].Code == command) {
                dashboard->setHighlightedCommand(row);
                return true;
            }
        }
        return false;
    }

    FaceTerminalSim face;
};

TEST_F(FaceSiteTest, DownloadingFromTheDashboardShowsEachBlockAndWritesTheExport) {
    ASSERT_TRUE(face.start({{"password", ""}, {"generate", 60}})) << face.failure().toStdString();
    TestClock clock;
    clock.name = "Front Door";
    clock.ipAddress = face.address();
    clock.port = face.clockPort();
    clock.family = comms::DeviceFamily::FaceTerminal;
    site.clocks << clock;
    site.commandProfile = "1,T~2,T~3,T~4,T~5,T~6,F~7,F~8,T~9,T~10,F";
    writeSite();
    ASSERT_TRUE(load());
    ASSERT_TRUE(highlight(Command::DownloadWithClear));
    dashboard->cmdStart_Click();
    const QString log = app.messageLog.text();
    EXPECT_TRUE(log.contains("Clock # 1.1 > Received Block 1 (50 transactions) > Saved"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Clock # 1.1 > Received Block 2 (10 transactions) > Saved"));
    EXPECT_TRUE(log.contains("Clock # 1.1 - Download Complete"));
    EXPECT_EQ(dataLines("Transactions.txt").size(), 60);
    EXPECT_TRUE(face.records().isEmpty());
}

} // namespace
} // namespace kl::test
