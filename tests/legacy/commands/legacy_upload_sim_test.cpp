// The legacy family's uploads through its branch, over the shared fakes against the legacy
// clock simulator: each upload carries the lines the upload pass gathered for the clock.

#include "legacy_branch_fixture.h"

namespace {

using kl::test::LegacyBranchTest;

// An unreadable version reply leaves no earlier clock's version to shape the upload by.
TEST_F(LegacyBranchTest, AnUnreadableVersionReplyGetsNoUpload) {
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"},
                                                 {"payload": "GARBAGE"}]}})"));
    addClock("2");
    addClock("3");
    services.flags.UnattendedMode = true;
    const QString employee = "1001,Ann Lee,0001\r\n";
    EXPECT_TRUE(run(linesSession(10, employee, 0)).owesNothing());
    const qsizetype before = received().size();
    EXPECT_FALSE(run(linesSession(10, employee, 1)).owesNothing());
    EXPECT_EQ(received().mid(before), QStringList{"0001.0003 VER "});
}

TEST_F(LegacyBranchTest, UnattendedRefusedUploadIsAFailure) {
    ASSERT_TRUE(startSim(R"({"replies": {"UDC": [{"payload": "NACK"}]}})"));
    addClock("2");
    services.flags.UnattendedMode = true;
    EXPECT_FALSE(run(linesSession(15, "D1,Sales\r\n")).owesNothing());
    EXPECT_EQ(received(), QStringList{"0001.0002 UDC D1,Sales\r\n"});
}

TEST_F(LegacyBranchTest, RelayAndFunctionKeyLinesReachTheClock) {
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:009.009.099~VDT:20240115"}]}})"));
    addClock("2");
    run(linesSession(4, "1,08:00,5\r\n"));
    const QStringList relayLines = clockLines();
    run(linesSession(11, "F1,Lunch\r\n"));
    EXPECT_EQ(received(), (QStringList{"0001.0002 VER ", "0001.0002 SRE 1,08:00,5\r\n",
                                       "0001.0002 UFK F1,Lunch\r\n"}));
    EXPECT_EQ(
        relayLines + clockLines(),
        (QStringList{"Clock # 1.2 - FWV is 009.009.099   Ver Date is 15-01-2024",
                     "Clock # 1.2 - Relay Upload OK", "Clock # 1.2 - Function Keys Upload OK"}));
}

} // namespace
