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
class SilentBranch final : public model::FamilyBranch {
public:
    model::CommandOutcome sendCommand(qint16, model::CommandCode) override { return {}; }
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
    sessionHandlers[Command::RequestTemplateAvailable] =
        legacy::commands::blnDetailsIsTemplateAvalible;
    runFromWindow(Command::RequestTemplateAvailable);
    EXPECT_EQ(codesSeen(), QStringList{"TAR"});
    EXPECT_EQ(app.run.TemplateAvailable, 1);
    EXPECT_TRUE(app.run.LastResultOk);
    EXPECT_EQ(app.run.CommandSucceeded, 1);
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

// A cloud clock takes its job file over from the legacy exchange; the cloud's refusal fails
// the exchange's command, its acceptance does not.
TEST_F(OutcomeOfACommand, AJobFileTheCloudRefusedIsNotCarriedOut) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Cloud").DeviceFamily = DeviceFamily::Cloud;
    app.run.ClockLabel = "1.1";
    const legacy::link::CatalogueRow* row = legacy::link::catalogueRow(Command::UploadJobs);
    ASSERT_NE(row, nullptr);
    for (const bool succeeds : {false, true}) {
        SCOPED_TRACE(succeeds ? "accepted" : "refused");
        cloud.succeeds = succeeds;
        app.flags.CommsBusy = true;
        app.run.PacketCount = 1;
        exchange.blnSendCommand(row->Direction, row->WireCode, row->FollowOnCode, "0001", "0001",
                                0);
        EXPECT_EQ(exchange.outcome().carriedOut, succeeds);
    }
    EXPECT_EQ(cloud.commands.size(), 2);
    EXPECT_TRUE(sim.frames().isEmpty());
}

} // namespace
} // namespace kl::test
