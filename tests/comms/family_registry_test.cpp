/*
 * Tests that each clock's command reaches the branch registered for its device family. record()
 * puts a RecordingBranch in place of the program's own, and dispatch() sets the busy flag and
 * current command before calling the engine's blnSendCommandsToClock, so each call lands in that
 * branch's list. A family value with no branch of its own is served by the Legacy branch.
 * Replacing the ZkTeco branch leaves zkClockOf with no client, and a registry with no branches
 * reports the clock as not served.
 */
#include "comms/comms_fixture.h"

#include "model/device_family.h"
#include "support/test_run_session.h"

namespace kl::test {
namespace {

using model::DeviceFamily;

// A branch that records the clocks and commands it is handed.
class RecordingBranch final : public command_run::FamilyBranch {
public:
    model::CommandOutcome sendCommand(command_run::RunSession& session) override {
        // Each call is kept as "clockIndex:command", so clock 1 sent command 13 reads "1:13".
        calls << QString::number(session.clockIndex) + ':' + QString::number(session.command);
        return {};
    }
    QStringList calls;
};

class Registry : public CommsFixture {
protected:
    // Registers a recording branch for `family` in place of the program's own.
    RecordingBranch& record(DeviceFamily family) {
        auto branch = std::make_unique<RecordingBranch>();
        // The reference is taken before the move, because the move hands ownership of the branch
        // to the registry.
        RecordingBranch& recording = *branch;
        families.add(family, std::move(branch));
        return recording;
    }

    bool dispatch(qint16 clockIndex, model::CommandCode command) {
        app.flags.CommsBusy = true;
        app.run.CurrentCommand = command;
        return engine.blnSendCommandsToClock(clockIndex, command);
    }
};

TEST_F(Registry, TheDispatchHandsAClockToItsFamilysBranch) {
    RecordingBranch& legacy = record(DeviceFamily::Legacy);
    RecordingBranch& r7 = record(DeviceFamily::R7);
    addClock("1", "1", "Front");
    addClock("1", "2", "Back").DeviceFamily = DeviceFamily::R7;

    EXPECT_TRUE(dispatch(1, 13));
    EXPECT_TRUE(dispatch(0, 3));
    EXPECT_EQ(r7.calls, QStringList{"1:13"});
    EXPECT_EQ(legacy.calls, QStringList{"0:3"});
    // The label follows the last dispatch: clock 0 was added as "1", "1", which gives "1.1".
    EXPECT_EQ(app.run.ClockLabel, "1.1");
}

TEST_F(Registry, AnUnlistedFamilyIsServedAsALegacyClock) {
    RecordingBranch& legacy = record(DeviceFamily::Legacy);
    RecordingBranch& cloud = record(DeviceFamily::Cloud);
    // Each value is cast straight to DeviceFamily, and all three clocks are expected at Legacy,
    // none at Cloud.
    for (const qint16 value : {-1, 5, 99})
        addClock("1", "1", "Odd").DeviceFamily = DeviceFamily(value);

    for (const qint16 clock : {0, 1, 2})
        EXPECT_TRUE(dispatch(clock, 13));
    EXPECT_EQ(legacy.calls, (QStringList{"0:13", "1:13", "2:13"}));
    EXPECT_TRUE(cloud.calls.isEmpty());
}

// The clock service tools speak through the ZKTeco branch's own client, and get none, so
// that they say so, while another branch stands in for the family.
TEST_F(Registry, TheAdministratorRemovalReachesTheClientOfTheZkTecoBranch) {
    devices::zk::ZkSdkInterface* const client = comms::zkClockOf(families);
    ASSERT_NE(client, nullptr);
    // A second call yields the same client.
    EXPECT_EQ(comms::zkClockOf(families), client);

    record(DeviceFamily::ZkTeco);
    // Once the recording branch stands for ZkTeco, zkClockOf finds no client there and returns
    // nullptr.
    EXPECT_EQ(comms::zkClockOf(families), nullptr);
}

TEST(EmptyRegistry, ReportsAClockAsNotServed) {
    TempProgramFolder folder;
    state::AppContext app;
    comms::FamilyRegistry families{app};
    app.run.ClockLabel = "1.1";
    // With no branch added, branchOf still yields a branch; it runs to its end without carrying
    // out command 13.
    const model::CommandOutcome outcome =
        kl::test::sendToBranch(app, families.branchOf(DeviceFamily::Legacy), 0, 13);
    EXPECT_TRUE(outcome.ranToEnd);
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_EQ(outcome.reason, "Tempovant VQ & R5-Series is not served yet: command 13 not done");
    EXPECT_TRUE(app.messageLog.text().contains("Clock # 1.1 - " + outcome.reason));
}

} // namespace
} // namespace kl::test
