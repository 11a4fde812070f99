#include "devices/r7/r7_family_branch.h"
#include "devices/r7/r7_fixture.h"
#include "legacy/link/link_services.h"
#include "model/command_code.h"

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

class R7BranchTest : public R7Test {
protected:
    // Runs `command` as the per-clock dispatch does and returns the clock's message line.
    QString send(legacy::link::CommandCode command) {
        app.run.LastResultOk = false;
        app.run.CommandSucceeded = 0;
        app.messageLog.clear();
        EXPECT_TRUE(branch.sendCommand(0, command));
        return app.messageLog.text().section("\r\n", 0, 0).section(' ', 1);
    }

    ResultMessages results;
    devices::r7::R7FamilyBranch branch{app, results};
};

TEST_F(R7BranchTest, LinesAndFlagsOfEachOutcome) {
    startClock({{"poll", QJsonObject{{"numberOfClockings", 0}}},
                {"version", QJsonObject{{"Firmware", "2.1"}, {"Dealer", "Acme"}}},
                {"faults", QJsonObject{{"GET /API/Config", QJsonObject{{"drop", true}}}}}});
    struct Case {
        legacy::link::CommandCode command;
        QString line;
        bool lastResultOk;
        qint16 commandSucceeded;
    };
    const QList<Case> cases{
        {Command::Poll, "Clock # 1.2 - Poll Request []", true, 0},
        {Command::GetVersion, "Clock # 1.2 - MODEL= FWV=2.1 BuildDate= CLIENT=Acme", true, 1},
        {Command::ReadSettings, "Clock # 1.2 - > Timed Out", false, 0},
        {Command::DownloadWithClear, "Clock # 1.2 - Download Complete", true, 1},
        {Command::SetTime,
         "Clock # 1.2 - Send Time & Date is not built yet for Tempovant R7-Series: command not "
         "done",
         false, 0},
        {Command::WriteSettings,
         "Clock # 1.2 - Skipped command not supported on Tempovant R7-Series", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QString line = send(c.command);
        if (c.command == Command::SetTime)
            EXPECT_TRUE(line.endsWith("is not built yet for Tempovant R7-Series: command not done"))
                << line.toStdString();
        else
            EXPECT_EQ(line, c.line);
        EXPECT_EQ(app.run.LastResultOk, c.lastResultOk);
        EXPECT_EQ(app.run.CommandSucceeded, c.commandSucceeded);
    }
}

TEST_F(R7BranchTest, ARefusalIsShownAsSuchNotAsATimeOut) {
    startClock({{"password", "other"}});
    EXPECT_EQ(send(Command::GetVersion), "Clock # 1.2 - > Forbidden, credentials missmatch");
    EXPECT_FALSE(app.run.LastResultOk);
}

TEST_F(R7BranchTest, UnattendedResultLinesHoldNoCommaOrLineBreakOfTheClock) {
    startClock(
        {{"version", QJsonObject{{"Firmware", "2,1"}, {"BuildDate", "x\r\ny"}, {"Dealer", "Acme"}}},
         {"config", QJsonObject{{"Serial", "A1"}}}});
    app.flags.UnattendedMode = true;
    send(Command::GetVersion);
    send(Command::ReadSettings);
    EXPECT_EQ(results.messages.mid(2, 1), QStringList{"Version:FWV=21~CMP=xy~CLIENT=Acme"});
    EXPECT_EQ(results.messages.last(), "SerialNumber:A1");
    EXPECT_EQ(results.messages[3], "Read TimeClock Settings");
    EXPECT_EQ(results.messages[4], "Processing...");
}

} // namespace
} // namespace kl::test
