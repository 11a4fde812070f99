// The legacy family's clock settings through its branch, over the shared fakes,
// against the legacy clock simulator: what reaches the clock, what the lines say, what is kept.

#include "legacy_branch_fixture.h"

namespace {

using kl::test::LegacyBranchTest;

TEST_F(LegacyBranchTest, SettingsReadKeepsTheClocksFileAndItsSerial) {
    ASSERT_TRUE(startSim(R"({"settings": "SerialNumber=A123"})"));
    addClock("2");
    const kl::model::CommandOutcome outcome = run(9);
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 -   Successful Clock Set Read"});
    EXPECT_EQ(outcome.learned.serialNumber, "A123");
    ASSERT_EQ(services.data.clockFiles.size(), 1u);
    EXPECT_TRUE(services.data.clockFiles[0].reply.contains("SerialNumber=A123"));
}

// No clock may be sent another clock's settings, nor the run go on without its data.
TEST_F(LegacyBranchTest, ClockWithoutItsSettingsFileEndsTheSettingsWrite) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    services.settings.RepeatEnabled = true;
    const kl::model::CommandOutcome outcome = run(8);
    EXPECT_TRUE(received().isEmpty());
    EXPECT_TRUE(outcome.endsRun);
    EXPECT_EQ(outcome.reason,
              "No Clock Settings data file was found at " + clockSettingsPath("0001-0002"));
}

TEST_F(LegacyBranchTest, SettingsWriteSendsEachClockItsOwnFile) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    addClock("3");
    services.data.clockSettingsFiles[clockSettingsPath("0001-0002")] = QStringList{"Volume=2"};
    services.data.clockSettingsFiles[clockSettingsPath("0001-0003")] =
        QStringList{"Volume=3", "Relay=1"};
    EXPECT_TRUE(run(8, 0).carriedOut);
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - Clock Set Upload OK"});
    EXPECT_TRUE(run(8, 1).carriedOut);
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.3 - Clock Set Upload OK"});
    EXPECT_EQ(received(),
              (QStringList{"0001.0002 WCS Volume=2\r\n", "0001.0003 WCS Volume=3\r\nRelay=1\r\n"}));
}

TEST_F(LegacyBranchTest, MenuKeysReachTheClockButNotTheAuditLog) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    services.settings.SettingConfigKey = "Cfg7731";
    services.settings.SettingBioKey = "Bio4410";
    EXPECT_TRUE(run(37).carriedOut);
    EXPECT_EQ(received(),
              QStringList{"0001.0002 WCS [SECURITY]\rConfigKey=Cfg7731\rBioKey=Bio4410\r"});
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - Clock Set Menu Keys OK"});
    EXPECT_FALSE(auditLog().isEmpty());
    EXPECT_FALSE(auditLog().contains("Cfg7731"));
    EXPECT_FALSE(auditLog().contains("Bio4410"));
}

// A menu keys write whose keys were not built (an unattended run builds none) sends no keys,
// never the settings file an earlier command sent the clock.
TEST_F(LegacyBranchTest, MenuKeysNeverCarryAnEarlierCommandsSettings) {
    ASSERT_TRUE(startSim("{}"));
    addClock("2");
    services.data.clockSettingsFiles[clockSettingsPath("0001-0002")] = QStringList{"Volume=2"};
    EXPECT_TRUE(run(8).carriedOut);
    run(sessionWith(37, inputs, 0));
    EXPECT_EQ(received(), (QStringList{"0001.0002 WCS Volume=2\r\n", "0001.0002 WCS "}));
}

} // namespace
