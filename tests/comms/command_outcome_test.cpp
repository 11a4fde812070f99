// What a command on a clock came to, as every caller in the program sees it after the
// per-clock dispatch: carried out or not, accepted or not.
#include "comms/comms_fixture.h"

#include "legacy/commands/template_handlers.h"
#include "legacy/link/command_catalogue.h"

namespace kl::test {
namespace {

namespace Command = model::Command;
using model::DeviceFamily;

// A clock of a family that gives no answer to anything.
class SilentBranch final : public command_run::FamilyBranch {
public:
    model::CommandOutcome sendCommand(command_run::RunSession&) override { return {}; }
};

// A clock of a family that does not take any command.
class SkippingBranch final : public command_run::FamilyBranch {
public:
    model::CommandOutcome sendCommand(command_run::RunSession&) override {
        return model::CommandOutcome::skippedCommand();
    }
};

class OutcomeOfACommand : public CommsFixture {
protected:
    // The windows' entry, as the service buttons, the users window and the clock test use it.
    void runFromWindow(model::CommandCode command) {
        engine.subNewStartCommsToClkOnList(0, command, 0);
    }
};

// Outside unattended mode as in it, a legacy clock that carried the command out succeeded.
TEST_F(OutcomeOfACommand, ALegacyClockThatAnsweredSucceedsOutsideUnattendedMode) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "A");
    app.flags.UnattendedMode = false;
    runFromWindow(Command::GetStatus);
    EXPECT_EQ(codesSeen(), QStringList{"STA"});
    EXPECT_TRUE(app.run.LastResultOk);
}

TEST_F(OutcomeOfACommand, ATemplateRequestTheClockAcknowledgedIsCarriedOutAndAccepted) {
    ASSERT_TRUE(startSim(R"({"replies": {"TAR": [{"payload": "ACK"}]}})"));
    addClock("1", "1", "A");
    handlers[Command::RequestTemplateAvailable] = legacy::commands::blnDetailsIsTemplateAvalible;
    runFromWindow(Command::RequestTemplateAvailable);
    EXPECT_EQ(codesSeen(), QStringList{"TAR"});
    EXPECT_EQ(app.run.TemplateAvailable, 1);
    EXPECT_TRUE(app.run.LastResultOk);
    EXPECT_EQ(app.run.CommandSucceeded, 1);
}

// The repeat schedule sends a command again to each clock that still owes it: a clock whose
// family does not take it, or that the run passes over, owes nothing; a silent clock does.
TEST_F(OutcomeOfACommand, TheRepeatEntryReturnsWhetherTheClockStillOwesTheCommand) {
    ASSERT_TRUE(startSim());
    families.add(DeviceFamily::R7, std::make_unique<SilentBranch>());
    families.add(DeviceFamily::FaceTerminal, std::make_unique<SkippingBranch>());
    addClock("1", "1", "Answers");
    addClock("1", "2", "Silent").DeviceFamily = DeviceFamily::R7;
    addClock("1", "3", "Skips").DeviceFamily = DeviceFamily::FaceTerminal;
    addClock("1", "4", "Disabled", false);
    const struct {
        const char* clock;
        qint16 index;
        bool owesNothing;
    } cases[] = {
        {"answers", 0, true}, {"silent", 1, false}, {"skips", 2, true}, {"disabled", 3, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.clock);
        const model::CommandOutcome outcome =
            engine.subStartRepeatComms(row.index, Command::GetStatus);
        EXPECT_EQ(outcome.owesNothing(), row.owesNothing);
        EXPECT_EQ(app.run.LastResultOk, row.owesNothing);
    }
    EXPECT_EQ(codesSeen(), QStringList{"STA"});
}

// A clock that gives no answer to request 35 has no template; an answer from an earlier
// request does not stand for its own.
TEST_F(OutcomeOfACommand, NoEarlierAnswerStandsForATemplateInformationRequest) {
    families.add(DeviceFamily::R7, std::make_unique<SilentBranch>());
    addClock("1", "1", "A").DeviceFamily = DeviceFamily::R7;
    app.run.TemplateAvailable = 1;
    runFromWindow(Command::TemplateInformation);
    EXPECT_EQ(app.run.TemplateAvailable, 0);
    EXPECT_FALSE(app.run.LastResultOk);
}

// What a cloud clock's poll found is the program's once the poll is done: its flags, the
// ones it cleared included.
TEST_F(OutcomeOfACommand, ACloudPollsFindingsAreKept) {
    app.ExtDbSettings.Enabled = true;
    addClock("1", "1", "Cloud").DeviceFamily = DeviceFamily::Cloud;
    cloud.succeeds = true;
    cloud.learned.templateType = QString();
    app.run.TemplateType = "F";
    runFromWindow(Command::Poll);
    EXPECT_EQ(cloud.commands, QList<model::CommandCode>{Command::Poll});
    EXPECT_EQ(app.run.TemplateType, "");
}

// A cloud clock takes its job file over from the legacy exchange; the cloud's refusal fails
// the exchange's command, its acceptance does not.
TEST_F(OutcomeOfACommand, AJobFileTheCloudRefusedIsNotCarriedOut) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Cloud").DeviceFamily = DeviceFamily::Cloud;
    legacy::link::CommandInHand jobs;
    jobs.command = Command::UploadJobs;
    jobs.clockLabel = "1.1";
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(Command::UploadJobs);
    ASSERT_NE(row, nullptr);
    for (const bool succeeds : {false, true}) {
        SCOPED_TRACE(succeeds ? "accepted" : "refused");
        cloud.succeeds = succeeds;
        app.flags.CommsBusy = true;
        exchange.blnSendCommand(jobs, row->Direction, row->WireCode, row->FollowOnCode, "0001",
                                "0001");
        EXPECT_EQ(exchange.outcome().carriedOut, succeeds);
    }
    EXPECT_EQ(cloud.commands.size(), 2);
    EXPECT_TRUE(sim.frames().isEmpty());
}

} // namespace
} // namespace kl::test
