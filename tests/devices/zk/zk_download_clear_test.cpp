// A ZKTeco clock that keeps what it was told to clear, or lists it otherwise later: each
// clocking reaches payroll once, also from a pending record of the earlier form.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "zk_branch_fixture.h"

namespace kl::test {
namespace {

// A clock that answers the clear ACK_ERROR: the run says where the saved clockings are (on the
// clock, for the next download to leave out as saved before), and the next run writes none
// twice.
TEST_F(ZkBranch, AClearTheClockRefusesSaysTheSavedClockingsStayOnTheClock) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "clearFailsAt": 1)"));
    EXPECT_TRUE(dispatch(7));
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_FALSE(outcomes[0].carriedOut);
    EXPECT_TRUE(outcomes[0].reason.endsWith("; " + device_common::SavedStayOnClock))
        << outcomes[0].reason.toStdString();
    EXPECT_EQ(lines().filter("Clockings saved, but the clock was not cleared: ").size(), 1);
    EXPECT_EQ(lines().filter(device_common::SavedStayOnClock).size(), 1)
        << lines().join("|").toStdString();

    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(resultMessages().mid(2), QStringList({"10 clockings left out as saved before",
                                                    "0 clockings saved", "Success"}));
    EXPECT_EQ(exported().count("\r\n"), 10);
}

// A clock that acknowledges the clear and still counts its records is not cleared: each
// download says so and fails, and the next one skips what the last one saved.
TEST_F(ZkBranch, AClearTheClockConfirmsButDoesNotCarryOutFailsAndWritesNothingTwice) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "clearKeepsRecords": true)"));
    const QString reason = "the clock acknowledged the clear but still counts 10 records; " +
                           device_common::SavedStayOnClock;
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(exported().count("\r\n"), 10);
    EXPECT_EQ(clock.codes().count(15), 2);
    EXPECT_EQ(resultMessages(),
              QStringList({"10 clockings saved", "FAILED!", "10 clockings left out as saved before",
                           "0 clockings saved", "FAILED!"}));
    EXPECT_EQ(lines().filter("Clockings saved, but the clock was not cleared: " + reason).size(), 2)
        << lines().join("|").toStdString();
    for (const model::CommandOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.reason, reason);
}

// A clock that answers the clear and keeps its records, downloaded on day 0 and next on day 46,
// as a site might after leaving it out of the schedule for seven weeks: its records are still
// known as saved.
TEST_F(ZkBranch, RecordsOfAClockThatKeepsThemAfterAClearAreExportedOnceAfterSevenWeeks) {
    test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "clearKeepsRecords": true)"));
    dispatch(7);
    pinned.advance(std::chrono::days(46));
    dispatch(7);
    EXPECT_EQ(exported().count("\r\n"), 10);
    EXPECT_EQ(resultMessages().mid(2), QStringList({"10 clockings left out as saved before",
                                                    "0 clockings saved", "FAILED!"}));
}

// Run 1 saves the records and the clear fails; run 2 finds the clock counting nothing once (a
// clock just restarted, or busy), and its data set serves the saved records again: they are
// skipped and cleared; run 3 finds the clock empty. Every clocking is exported once.
TEST_F(ZkBranch, SavedRecordsServedAgainAfterAnEmptyCountAreExportedOnce) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "clearFailsAt": 1, "zeroCountAt": 3)"));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(resultMessages(),
              QStringList({"10 clockings saved", "FAILED!", "10 clockings left out as saved before",
                           "0 clockings saved", "Success", "0 clockings saved", "Success"}));
    QStringList lines = exported().split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 10);
    lines.removeDuplicates();
    EXPECT_EQ(lines.size(), 10);
    EXPECT_EQ(clock.codes().count(15), 2);
}

// A clock holding clockings A and B that does not clear them shows A and B, then B alone, then
// both again: a listing that rotates (its count following it) or that came short once (counting
// both, seven weeks after the first run). However the clear fails, refused or acknowledged and
// not done, each clocking reaches payroll once: a listing that left A out is no proof that the
// clock let A go.
TEST_F(ZkBranch, AClockingALaterListingLeftOutReachesPayrollOnce) {
    struct Case {
        const char* name;
        QString knobs;
        int daysBeforeRun2;
    };
    const QString rotating = R"("listings": [[0, 1], [1], [0, 1]], )";
    const QString shortOnce = R"("listings": [[0, 1], [1]], "countedRecords": 2, )";
    const QList<Case> cases = {
        {"rotating, clear refused", rotating + R"("ackError": [15])", 0},
        {"rotating, clear not done", rotating + R"("clearKeepsRecords": true)", 0},
        {"short once, clear refused", shortOnce + R"("ackError": [15])", 46},
        {"short once, clear not done", shortOnce + R"("clearKeepsRecords": true)", 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(startClock(R"({"user": "101", "time": "2022-03-05 08:00:00"},
                                  {"user": "102", "time": "2022-03-05 08:01:00"})",
                               c.knobs));
        dispatch(7);
        pinned.advance(std::chrono::days(c.daysBeforeRun2));
        dispatch(7);
        dispatch(7);
        const QString text = exported();
        EXPECT_EQ(text.count(",101,05/03/2022,"), 1) << text.toStdString();
        EXPECT_EQ(text.count(",102,05/03/2022,"), 1) << text.toStdString();
    }
}

// A clock that answers every clear with ACK_ERROR holds everything it served: run 1 saves
// four records, whole listings on days 23 and 46 leave the first two out, and on day 47 the
// clock serves all four again. The refused clears tell that the clock kept them, so the
// pending record forgets none: each reaches payroll once.
TEST_F(ZkBranch, RecordsLeftOutFor46DaysByAClockRefusingEveryClearReachPayrollOnce) {
    test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(startClock(R"({"user": "101", "time": "2022-03-05 08:00:00"},
                              {"user": "102", "time": "2022-03-05 08:01:00"},
                              {"user": "103", "time": "2022-03-05 08:02:00"},
                              {"user": "104", "time": "2022-03-05 08:03:00"})",
                           R"("listings": [[0, 1, 2, 3], [2, 3], [2, 3]], "ackError": [15])"));
    int day = 0;
    for (const int next : {0, 23, 46, 47}) {
        pinned.advance(std::chrono::days(next - day));
        day = next;
        dispatch(7);
    }
    const QString text = exported();
    EXPECT_EQ(text.count("\r\n"), 4) << text.toStdString();
    for (const char* user : {",101,", ",102,", ",103,", ",104,"})
        EXPECT_EQ(text.count(user), 1) << user;
}

// A user's IN and OUT in the same second are two clockings: both are exported, both cleared,
// and a clock that keeps them after the clear gets neither written again.
TEST_F(ZkBranch, InAndOutInTheSameSecondAreTwoClockings) {
    ASSERT_TRUE(startClock(R"({"user": "55", "state": 0, "time": "2022-03-05 08:00:00"},
                              {"user": "55", "state": 1, "time": "2022-03-05 08:00:00"})",
                           R"("clearKeepsRecords": true)"));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(exported(), "0001.0001,I,55,05/03/2022,08:00:00,,,,,,\r\n"
                          "0001.0001,O,55,05/03/2022,08:00:00,,,,,,\r\n");
    EXPECT_EQ(clock.codes().count(15), 2);
}

// A pending record written when identities were a user and a time is still read: what it
// names is not exported again.
TEST_F(ZkBranch, APendingRecordOfTheEarlierFormIsStillRead) {
    folder.writeFile(QFileInfo(device_common::PendingRecord(clockRecord).path()).fileName(),
                     "1234|05/03/2022 08:01:02\n");
    ASSERT_TRUE(startClock(OneRecord));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(exported(), "");
    EXPECT_EQ(clock.codes().count(15), 1);
    EXPECT_EQ(resultMessages(),
              QStringList({"1 clocking left out as saved before", "0 clockings saved", "Success"}));
}

} // namespace
} // namespace kl::test
