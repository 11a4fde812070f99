/*
 * Drives FaceTerminalBranch one command at a time against the simulated face terminal, and checks
 * the clock's last message line and the outcome's flags for each command. The fixture's send
 * clears earlier message and result lines before each command, so a check sees only that command's
 * output. It keeps the outcome in a member that the test reads next. Tests start the simulator
 * with the faults they need, or leave it absent to have the connection refused. They then read its
 * journal and records to see what reached the terminal and what stayed on it.
 */
#include "devices/face_terminal/face_failure_words.h"
#include "devices/face_terminal/face_family_branch.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "model/command_code.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

class FaceBranchTest : public FaceTerminalTest {
protected:
    // Runs `command` as the per-clock dispatch does and returns the clock's last message line.
    QString send(model::CommandCode command) {
        // Without this clear, the last line read below could belong to an earlier command.
        clearLines();
        reporter.resultLines.clear();
        outcome = sendToBranch(branch, command);
        EXPECT_TRUE(outcome.ranToEnd);
        // value() gives an empty QString when the command wrote no line, rather than indexing past
        // the list.
        return progressLines().value(progressLines().size() - 1);
    }

    // One branch serves every send in a test, so a test can check that one command's result does
    // not leak into the next.
    devices::face_terminal::FaceTerminalBranch branch{family.services(), facts(), clockings};
    // What the last command sent came to.
    model::CommandOutcome outcome;
};

TEST_F(FaceBranchTest, LinesAndFlagsOfEachOutcome) {
    startTerminal({{"information", QJsonObject{{"version", "1.4"}, {"personCount", 0}}},
                   {"generate", 2},
                   {"faults", QJsonObject{{"POST /restartDevice", QJsonObject{{"drop", true}}}}}});
    // lastResultOk is compared with owesNothing() and commandSucceeded with accepted; each row is
    // one command on the same running terminal.
    struct Case {
        model::CommandCode command;
        QString line;
        bool lastResultOk;
        qint16 commandSucceeded;
    };
    const QList<Case> cases{
        {Command::Poll, "Clock # 1.2 - Poll Request [Pending clockings]", true, 1},
        {Command::ReadSettings, "Clock # 1.2 - MODEL=Uface FWV=1.4", true, 1},
        {Command::GetStatus, "Clock # 1.2 - MODEL=Uface FWV=1.4", true, 1},
        {Command::SoftReset, "Clock # 1.2 - > the connection was closed before an answer came",
         false, 0},
        {Command::DownloadWithClear, "Clock # 1.2 - Download Complete, 2 clockings saved", true, 1},
        // A command the terminal does not take owes nothing: the schedule does not send it again.
        {Command::WriteSettings, "Clock # 1.2 - Skipped command not supported on Uface Series",
         true, 0},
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
        // A failed command can still owe nothing, as the unsupported WriteSettings row shows: true
        // here with accepted 0.
        EXPECT_EQ(outcome.owesNothing(), c.lastResultOk);
        EXPECT_EQ(outcome.accepted ? 1 : 0, c.commandSucceeded);
    }
    EXPECT_TRUE(sim->records().isEmpty());
    // Command 48 sent nothing: the one delete is the download's.
    int deletes = 0;
    for (const FaceRequest& request : sim->journal())
        deletes += request.path == "/newDeleteRecordsByUnixTime";
    EXPECT_EQ(deletes, 1);
}

// Nothing listens on the terminal's ports: the reason is the refusal, not a time-out.
TEST_F(FaceBranchTest, ARefusedConnectionIsSaidAsSuch) {
    // These are set on the fixture's clock before any terminal starts, so nothing answers at this
    // address and port.
    clock.IPAddress = "127.77.1.9";
    clock.RemotePort = "1";
    for (const model::CommandCode command : {Command::GetStatus, Command::DownloadWithClear}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(command), "Clock # 1.2 - > Connection refused");
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.reason, "Connection refused");
    }
}

// A status read the terminal refuses, or whose server fails, says so as the download does: the
// refused login, the server's error with its status, the transport's words for a reset.
TEST_F(FaceBranchTest, AStatusReadThatFailedSaysItsKind) {
    QList<FailureWords> cases = refusedAnswers();
    // A dropped connection is added beside the refused answers; its expected words are the
    // transport's.
    cases.append({"reset", {{"drop", true}}, "The connection was closed before an answer came"});
    for (const FailureWords& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts the simulator, so one case's fault never reaches the next.
        startTerminal({{"faults", QJsonObject{{"GET /device/information", c.fault}}}});
        EXPECT_EQ(send(Command::GetStatus), "Clock # 1.2 - > " + c.words);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.reason, c.words);
    }
}

TEST_F(FaceBranchTest, ATerminalThatDidNotDoTheCommandLeavesItFailed) {
    struct Case {
        model::CommandCode command;
        QJsonObject faults;
        QString line;
    };
    const QList<Case> cases{
        {Command::SetTime,
         {{"POST /setTime", QJsonObject{{"code", "LAN_EXP-1001"}}}},
         "Clock # 1.2 - > The terminal did not carry it out: code LAN_EXP-1001"},
        {Command::DownloadWithClear,
         {{"GET /newFindRecords", QJsonObject{{"body", R"({"data":{"records":[)"}}}},
         "Clock # 1.2 - > The terminal's answer could not be read: no clockings taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        startTerminal({{"generate", 2}, {"faults", c.faults}});
        EXPECT_EQ(send(c.command), c.line);
        EXPECT_FALSE(outcome.owesNothing());
        // Both generated records are still held, so neither failure deleted anything.
        EXPECT_EQ(sim->records().size(), 2);
    }
}

TEST_F(FaceBranchTest, CommandsNotDoneLeaveTheOutcomeFailed) {
    startTerminal();
    // In unattended mode the second result line is expected to read "Processing...".
    reporter.setUnattended(true);
    for (const model::CommandCode command :
         {Command::UploadEmployees, Command::DeleteStoredClockings}) {
        SCOPED_TRACE(command);
        send(command);
        EXPECT_EQ(reporter.resultLines.value(1), "Processing...");
        EXPECT_FALSE(outcome.owesNothing());
    }
    // An empty journal shows that neither command sent the terminal any request.
    EXPECT_TRUE(sim->journal().isEmpty());
}

TEST_F(FaceBranchTest, AFailedCommandIsNotAcceptedWhateverTheCommandBeforeItCameTo) {
    startTerminal({{"faults", QJsonObject{{"POST /restartDevice", QJsonObject{{"drop", true}}}}}});
    // A command before it that was accepted.
    send(Command::GetStatus);
    ASSERT_TRUE(outcome.accepted);
    send(Command::SoftReset);
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_FALSE(outcome.accepted);
}

TEST_F(FaceBranchTest, ADeviceKeyThatDidNotComeLeavesNoOldKey) {
    startTerminal({{"deviceKey", "84E0F42A"}});
    send(Command::ReadDeviceKey);
    EXPECT_EQ(outcome.learned.deviceKey, "84E0F42A");
    // Destroying the simulator refuses the second read, which must not keep the key learned by the
    // first.
    sim.reset();
    EXPECT_EQ(send(Command::ReadDeviceKey), "Clock # 1.2 - > Connection refused");
    EXPECT_EQ(outcome.learned.deviceKey, "");
}

} // namespace
} // namespace kl::test
