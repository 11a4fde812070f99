// The legacy family's polls, time and status through its branch, and what its download and
// refusals come to, over the shared fakes against the legacy clock simulator.

#include "legacy_branch_fixture.h"
#include "numbered_clockings.h"
#include "support/scripted_dialogs.h"

namespace {

using kl::test::blockLines;
using kl::test::clockingsScenario;
using kl::test::LegacyBranchTest;

TEST_F(LegacyBranchTest, PollRepliesGiveTheirLinesAndPendingValues) {
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [
        {"payload": "ACK"}, {"payload": "NACK~DLC"}, {"payload": "TPF:ANSI378~UFD:25"},
        {"payload": "WJR:30:2"}, {"payload": "UPS:0"}]}})"));
    addClock("2");
    const struct {
        QString line;
        bool clockings;
        bool templateRequired;
        bool justRegistered;
        QString templateType;
    } polls[] = {
        {"Clock # 1.2 - Poll Request (TCD Idle)", false, false, false, ""},
        {"Clock # 1.2 - Poll Request (NOT SUPPORTED, User Record(s) Available)", true, false, false,
         ""},
        {"Clock # 1.2 - Poll Request (Template Request ID:25 ANSI378)", false, true, false,
         "ANSI378"},
        {"Clock # 1.2 - Poll Request (Template Available ID:30_2)", false, false, true, ""},
        {"Clock # 1.2 - Poll Request (UPS Alarm: No Mains, Battery Low)", false, false, false, ""},
    };
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.line.toStdString());
        const kl::model::CommandOutcome outcome = run(0);
        const kl::model::ClockFindings& learned = outcome.learned;
        EXPECT_EQ(clockLines(), QStringList{poll.line});
        // A flag the poll did not find is not pending.
        EXPECT_EQ(learned.clockingsPending.value_or(false), poll.clockings);
        EXPECT_EQ(learned.templateRequired.value_or(false), poll.templateRequired);
        EXPECT_EQ(learned.justRegistered.value_or(false), poll.justRegistered);
        EXPECT_EQ(learned.templateType, poll.templateType);
        EXPECT_TRUE(outcome.carriedOut);
        if (poll.justRegistered) {
            EXPECT_EQ(learned.templateUserId, 30);
            EXPECT_EQ(learned.templateIndex, 2);
        }
    }
}

TEST_F(LegacyBranchTest, TimeAndStatusReplies) {
    ASSERT_TRUE(startSim(R"({"replies": {"STD": [{"payload": "10:15:00~01/02/2024"}],
                                         "STA": [{"payload": "Online~Idle~MAINS FAIL~Battery OK"}]}})"));
    addClock("2");
    run(1);
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - Time is 10:15:00   Date is 01/02/2024"});
    const kl::model::CommandOutcome status = run(13);
    EXPECT_EQ(clockLines(), QStringList{"Clock # 1.2 - Online Idle MAINS FAIL Battery OK"});
    EXPECT_EQ(status.learned.mainsFailed, true);
    EXPECT_TRUE(status.accepted);
}

// Only ACK says the relay was switched: NACK says it was refused, and any other answer gives an
// empty result and is no success either, its reason the clock's words.
TEST_F(LegacyBranchTest, OnlyAnAckActivatesTheRemoteRelay) {
    const struct {
        const char* payload;
        QStringList lines;
        bool carriedOut;
        QString reason;
    } replies[] = {
        {"ACK", {"Clock # 1.2 - Activate Remote Relay OK - RRO"}, true, ""},
        {"NACK",
         {"Clock # 1.2 - Activate Remote Relay FAILED! - RRO"},
         false,
         "the clock refused the command (it answered NACK)"},
        {"ZZZ", {"Clock # 1.2 - "}, false, "the clock answered \"ZZZ\" where its ACK belongs"},
        {"", {"Clock # 1.2 - "}, false, "the clock answered with nothing where its ACK belongs"},
    };
    ASSERT_TRUE(startSim(R"({"replies": {"RRO": [{"payload": "ACK"}, {"payload": "NACK"},
                                                 {"payload": "ZZZ"}, {"payload": ""}]}})"));
    addClock("2");
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.payload);
        const kl::model::CommandOutcome outcome = run(14);
        EXPECT_EQ(clockLines(), reply.lines);
        EXPECT_EQ(outcome.carriedOut, reply.carriedOut);
        EXPECT_EQ(outcome.accepted, reply.carriedOut);
        EXPECT_EQ(outcome.reason, reply.reason);
        EXPECT_TRUE(outcome.answered);
    }
}

TEST_F(LegacyBranchTest, LongDownloadWithoutClearEndsWithTheAdvice) {
    ASSERT_TRUE(startSim(clockingsScenario(51)));
    addClock("2");
    const kl::test::ScriptedDialogs dialogs;
    run(6);

    const QStringList expected = QStringList{"Clock # 1.2 -  Day light saving has been set. "} +
                                 blockLines(51) +
                                 QStringList{"Clock # 1.2 -   Received ACK  Download Complete",
                                             "Clock # 1.2 -   Received EOT  51 clockings saved"};
    EXPECT_EQ(clockLines(), expected);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Slow downloading?");
    EXPECT_EQ(received().filter(" ETP ").size(), 1);
}

// Unattended, a clock that refuses a reset, or whose clockings could not be saved, did not
// carry the command out; the clock is never told to clear what was not saved.
TEST_F(LegacyBranchTest, UnattendedRefusalsAndFailedExportsAreFailures) {
    ASSERT_TRUE(startSim(clockingsScenario(1, R"({"RSC": [{"payload": "NACK"}, {}]})")));
    addClock("2");
    services.flags.UnattendedMode = true;
    // The store's folder is gone: no save can be written.
    ASSERT_TRUE(QDir(storeFolder.path()).removeRecursively());
    EXPECT_FALSE(run(5).owesNothing());
    EXPECT_FALSE(run(7).owesNothing());
    EXPECT_TRUE(run(5).owesNothing());
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());
}

} // namespace
