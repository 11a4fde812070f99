// The ZKTeco branch's commands and plain downloads. What only the whole program shows (the
// dispatch's words, the program's export) is in tests/comms/zk_dispatch_test.cpp.
#include <gtest/gtest.h>

#include "zk_branch_fixture.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

TEST_F(ZkBranch, StatusTimeAndVersionShowWhatTheClockSaid) {
    ASSERT_TRUE(startClock({}, R"("time": "2022-03-05 08:01:02")"));
    EXPECT_TRUE(dispatch(13));
    EXPECT_TRUE(dispatch(1));
    EXPECT_TRUE(dispatch(3));
    EXPECT_EQ(lines(), QStringList({"Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1  -  08:01:02 05/03/2022 ZKTeco VF-Series OK",
                                    "Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1  - Time is 08:01:02   Date is 05/03/2022",
                                    "Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1  - Model:VF380, FWVer 6.60 Apr 28 2017, SDK V1.0 "
                                    "Kestrelink VF-series client"}));
    EXPECT_EQ(resultMessages(), QStringList({"Success", "Success", "Success"}));
    // Each command is one session, ended with CMD_EXIT; the clock record's port 4371 is not
    // used, as the simulator listens on 4370 only.
    EXPECT_EQ(clock.codes(),
              QList<int>({1000, 201, 1001, 1000, 202, 201, 1001, 1000, 11, 1100, 1001}));
}

// A version answer that holds no version is no success: the line says what came.
TEST_F(ZkBranch, AVersionAnswerWithoutAVersionIsNotCarriedOut) {
    struct Case {
        const char* name;
        QString knobs;
        QString line;
    };
    const QList<Case> cases = {
        {"no data", R"("versionWithoutData": true)",
         "the clock answered the version request with ACK_OK and no data"},
        {"an empty text", R"("firmware": "")",
         "the clock answered the version request with an empty version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_TRUE(startClock({}, c.knobs));
        EXPECT_TRUE(dispatch(3));
        EXPECT_EQ(lines().mid(1), QStringList{"Clock # 1.1 - > " + c.line});
        EXPECT_FALSE(outcomes.last().carriedOut);
        EXPECT_EQ(outcomes.last().reason, c.line);
        EXPECT_FALSE(outcomes.last().unanswered);
    }
}

TEST_F(ZkBranch, ASetTimeTheClockRefusedIsNotCarriedOut) {
    ASSERT_TRUE(startClock({}, R"("ackError": [202])"));
    EXPECT_TRUE(dispatch(1));
    EXPECT_FALSE(outcomes.last().carriedOut);
}

TEST_F(ZkBranch, AnUnsupportedCommandIsSkippedWithoutAPacket) {
    ASSERT_TRUE(startClock({}));
    EXPECT_TRUE(dispatch(12));
    EXPECT_EQ(lines(),
              QStringList({"Clock # 1.1  - Connecting, please wait....",
                           "Clock # 1.1 - Skipped command not supported on ZKTeco VF-Series"}));
    EXPECT_TRUE(clock.codes().isEmpty());
    EXPECT_TRUE(outcomes.last().skipped);
    EXPECT_FALSE(outcomes.last().carriedOut);
}

// Of the legacy upload requests, those these clocks do not take are skipped with a line.
TEST_F(ZkBranch, UploadRequestsTheClocksDoNotTakeAreSkipped) {
    QString failure;
    using Takeover = command_run::FamilyBranch::Takeover;
    EXPECT_EQ(branch.takeOverLegacyRequest(0, "ued", failure), Takeover::Skipped);
    EXPECT_EQ(branch.takeOverLegacyRequest(0, "UCT", failure), Takeover::NotTaken);
    EXPECT_EQ(takeoverLines, QStringList({"Skipped command not supported on ZKTeco VF-Series"}));
}

TEST_F(ZkBranch, ADownloadWithClearSavesBothFilesThenClears) {
    ASSERT_TRUE(startClock(OneRecord));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(lines(), QStringList({"Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1  - Saving 1 clocking",
                                    "Clock # 1.1  - Download completed"}));
    EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    EXPECT_EQ(clockings.archivedLines(), clockings.exportedLines());
    // The count is read again right before the clear, and after it.
    EXPECT_EQ(clock.codes(), QList<int>({1000, 1003, 50, 1503, 1502, 50, 15, 50, 1002, 1001}));
    EXPECT_EQ(resultMessages(), QStringList({"1 clocking saved", "Success"}));
}

TEST_F(ZkBranch, ADownloadWithoutClearKeepsTheRecords) {
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << QString(R"({"user": "10%1", "time": "2022-03-05 08:0%1:00"})").arg(i);
    ASSERT_TRUE(startClock(five.join(',')));
    EXPECT_TRUE(dispatch(6));
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Saving 5 clockings"));
    EXPECT_EQ(exported().count("\r\n"), 5);
    EXPECT_FALSE(clock.codes().contains(15));
    EXPECT_EQ(resultMessages(), QStringList({"5 clockings saved", "Success"}));
}

// A clock that counts no records is asked for its data set, one request more: an empty clock
// refuses to prepare it, and nothing is freed or cleared.
TEST_F(ZkBranch, ADownloadOfNoRecordsCompletes) {
    ASSERT_TRUE(startClock({}));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(lines(), QStringList({"Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1  - Download completed"}));
    EXPECT_EQ(clock.codes(), QList<int>({1000, 1003, 50, 1503, 1002, 1001}));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "Success"}));
}

// A clock that counts no records while it holds five (just restarted, or busy) serves them in
// its data set: they are saved.
TEST_F(ZkBranch, RecordsOfAClockThatCountsNoneAreSaved) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 5, "countedRecords": 0)"));
    EXPECT_TRUE(dispatch(6));
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Saving 5 clockings"));
    EXPECT_EQ(exported().count("\r\n"), 5);
    EXPECT_EQ(resultMessages(), QStringList({"5 clockings saved", "Success"}));
}

// A transfer that breaks off leaves the records on the clock and fails the command; the clock
// is enabled again all the same. (An export that cannot be saved: tests/comms.)
TEST_F(ZkBranch, ATransferThatBreaksOffClearsNothingAndFails) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 30, "dropLastData": true)"));
    EXPECT_TRUE(dispatch(7));
    const QString reason = "the clock sent 1024 of 1204 bytes at 0: the transfer ended early";
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Download failed: " + reason))
        << lines().join("|").toStdString();
    EXPECT_FALSE(lines().contains("Clock # 1.1  - Download completed"));
    EXPECT_FALSE(clock.codes().contains(15));
    EXPECT_EQ(clock.codes().mid(clock.codes().size() - 2), QList<int>({1002, 1001}));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "FAILED!"}));
    EXPECT_EQ(outcomes.last().reason, reason);
}

// CMD_CLEAR_ATTLOG clears all the clock holds: it goes out only when the clock counts what was
// saved, and a clear that fails is a failure. A read that never ends is broken off in time.
TEST_F(ZkBranch, TheClockIsClearedOnlyOfWhatWasSavedAndAFailedClearFails) {
    struct Case {
        const char* name;
        QString knobs;
        int exportedLines;
        qint32 heldAfter;
        QString line;
    };
    const QList<Case> cases = {
        {"counts 12, sends 10", R"("generatedRecords": 12, "dataSetRecords": 10)", 10, 12,
         "Clock # 1.1  - Clockings saved, but the clock was not cleared: the clock counts 12 "
         "records and 10 were read"},
        {"counts 20, sends 10", R"("generatedRecords": 20, "dataSetRecords": 10)", 10, 20,
         "Clock # 1.1  - Clockings saved, but the clock was not cleared: the clock counts 20 "
         "records and 10 were read"},
        // Its 400 bytes read plausibly only as 40-byte records.
        {"ten 40-byte records counted as 25", R"("generatedRecords": 10, "countedRecords": 25)", 10,
         25,
         "Clock # 1.1  - Clockings saved, but the clock was not cleared: the clock counts 25 "
         "records and 10 were read"},
        // A clock counting none is asked for its data set all the same.
        {"counts 0, holds 5", R"("generatedRecords": 5, "countedRecords": 0)", 5, 0,
         "Clock # 1.1  - Clockings saved, but the clock was not cleared: the clock counts 0 "
         "records and 5 were read"},
        {"counts 10, sends none", R"("generatedRecords": 10, "dataSetRecords": 0)", 0, 10,
         "Clock # 1.1  - Download failed: the clock counts 10 records and 0 were read"},
        {"clear refused", R"("generatedRecords": 3, "ackError": [15])", 3, 3,
         "Clock # 1.1  - Clockings saved, but the clock was not cleared: the clock answered "
         "ACK_ERROR"},
        {"clear unanswered", R"("generatedRecords": 3, "noReply": [15])", 3, 3,
         "Clock # 1.1  - Clockings saved, but the clock was not cleared: the clock did not "
         "answer in time"},
        // Ended by the deadline or the packet bound, whichever comes first.
        {"empty data packets for ever", R"("generatedRecords": 30, "endlessEmptyData": true)", 0,
         30, "Clock # 1.1  - Download failed: the clock sent 0 of 1204 bytes at 0"},
        {"more bytes announced than the count and a chunk can fill",
         R"("generatedRecords": 30, "announcedSize": 200000)", 0, 30,
         "Clock # 1.1  - Download failed: the clock kept serving: 200000 bytes for the 30 "
         "records it counts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_TRUE(startClock({}, c.knobs));
        EXPECT_TRUE(dispatch(7));
        EXPECT_TRUE(lines().join("|").contains(c.line)) << lines().join("|").toStdString();
        EXPECT_EQ(resultMessages(),
                  QStringList({QString::number(c.exportedLines) + " clockings saved", "FAILED!"}));
        EXPECT_EQ(exported().count("\r\n"), c.exportedLines);
        // The clock is enabled again after the attempt, and holds all it held.
        const QList<int> codes = clock.codes();
        EXPECT_EQ(codes.mid(codes.size() - 2), QList<int>({1002, 1001}));
        devices::zk::ZkClient probe{devices::zk::ZkTimeouts{1000ms, 500ms, 100ms}};
        qint32 held = 0;
        ASSERT_TRUE(probe.ConnectClock(clockRecord.IPAddress, 4370));
        ASSERT_TRUE(probe.ReadAttendanceCount(1, held));
        EXPECT_EQ(held, c.heldAfter);
    }
}

// A download that saved and cleared everything has done its work when the re-enable is not
// answered: it says so and succeeds.
TEST_F(ZkBranch, AnUnansweredReEnableAfterACompleteDownloadIsANote) {
    ASSERT_TRUE(startClock(OneRecord, R"("noReply": [1002])"));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Download completed > Re-enable not confirmed: "
                                 "the clock did not answer in time"))
        << lines().join("|").toStdString();
    EXPECT_FALSE(lines().join("|").contains("Timed Out"));
    EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    EXPECT_EQ(clock.codes().count(15), 1);
    EXPECT_EQ(resultMessages(), QStringList({"1 clocking saved", "Success"}));
}

// A refused connection is told as what it is, in the window and in the run log.
TEST_F(ZkBranch, NobodyAtTheAddressIsARefusedConnection) {
    EXPECT_TRUE(dispatch(7));
    const QString refused =
        "no connection to " + clockRecord.IPAddress + ":4370: Connection refused";
    EXPECT_EQ(lines(), QStringList({"Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1 - > " + refused}));
    EXPECT_EQ(resultMessages(), QStringList({"FAILED!"}));
    EXPECT_EQ(outcomes.last().reason, refused);
}

TEST_F(ZkBranch, RelayResetAndDaylightSaving) {
    ASSERT_TRUE(startClock({}, R"("restartUnanswered": true)"));
    services.settings.RemoteRelayPeriodInMin = "03";
    EXPECT_TRUE(dispatch(14));
    EXPECT_TRUE(dispatch(1002));
    EXPECT_TRUE(dispatch(5));
    const QString today = platform::Clock::today().toString("MM-dd");
    EXPECT_EQ(lines().filter(" - Connecting").size(), 3);
    EXPECT_EQ(lines().filter("Connecting", Qt::CaseInsensitive).size(), 3);
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Activate Remote Relay OK - RRO"));
    EXPECT_TRUE(lines().contains("Clock # 1.1  - DLS starts " + today + " 02:00 and ends " + today +
                                 " 02:00"));
    EXPECT_TRUE(lines().contains("Clock # 1.1  - Now Reset"));
    EXPECT_EQ(resultMessages(), QStringList({"Success", "Success", "Success"}));
}

} // namespace
} // namespace kl::test
