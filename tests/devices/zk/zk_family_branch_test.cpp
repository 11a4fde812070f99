// The ZKTeco branch against the simulator listening on the clocks' fixed port 4370 of a loopback
// address of its own, on fakes of the program: over 500 lines, as every case shares the one
// fixture and its simulator and the download's cases read best beside one another. What only
// the whole program shows (the dispatch's words, the program's export) is in
// tests/comms/zk_dispatch_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "devices/zk/zk_client.h"
#include "devices/zk/zk_family_branch.h"
#include "support/folder_clocking_store.h"
#include "support/generous_wait.h"
#include "support/pinned_clock.h"
#include "support/recording_reporter.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"
#include "support/test_seed.h"
#include "vf_series_sim.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

const char* OneRecord = R"({"user": "1234", "state": 1, "time": "2022-03-05 08:01:02"})";

class ZkBranch : public ::testing::Test {
protected:
    explicit ZkBranch(devices::zk::ZkTimeouts timeouts = {1000ms, 500ms, 100ms})
        : client(timeouts) {
        services.settings.LocalTimeZone = "0";
        model::TimeZoneRecord zone;
        zone.ZoneName = "Local";
        services.timeZones.push_back(zone);
        clockRecord.Enabled = true;
        clockRecord.SiteNumber = "1";
        clockRecord.ClockNumber = "1";
        clockRecord.DeviceFamily = model::DeviceFamily::ZkTeco;
        clockRecord.ConnectionType = "N";
        clockRecord.IPAddress = freshLoopbackAddress();
        clockRecord.RemotePort = "4371";
    }

    bool startClock(const QString& records, const QString& knobs = {}) {
        const QByteArray scenario = QString(R"({"clocks": [{"paceMs": 0, "records": [%1] %2}]})")
                                        .arg(records, knobs.isEmpty() ? QString() : ", " + knobs)
                                        .toLatin1();
        if (clock.start(scenario, clockRecord.IPAddress, 4370))
            return true;
        ADD_FAILURE() << clock.errorText().toStdString();
        return false;
    }
    // Hands `command` to the branch in a session of its own, as the per-clock dispatch does,
    // and keeps its outcome; false when it ended the run.
    bool dispatch(model::CommandCode command) {
        command_run::RunSession session(clockRecord, 0, command,
                                        command_run::CancelToken(services.flags), reporter);
        outcomes << branch.sendCommand(session);
        return outcomes.last().ranToEnd;
    }
    // The message lines, oldest first.
    QStringList lines() const { return reporter.progressLines; }
    // The clock's result lines the dispatch writes from each outcome: a download's counts, then
    // whether the clock carried the command out.
    QStringList resultMessages() const {
        QStringList messages;
        for (const model::CommandOutcome& outcome : outcomes) {
            if (outcome.download && outcome.download->counts)
                messages << device_common::clockingCountLines(*outcome.download->counts);
            messages << (outcome.carriedOut ? "Success" : "FAILED!");
        }
        return messages;
    }
    // Each case of a table starts with a stopped clock, no export and no lines.
    void startAfresh() {
        clock.stop();
        QFile::remove(clockings.exportPath());
        QFile::remove(device_common::PendingRecord(clockRecord).path());
        reporter.progressLines.clear();
        outcomes.clear();
    }
    QString exported() const {
        QFile file(clockings.exportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    QString rejected() const { return QString::fromLatin1(clockings.rejectedBytes()); }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2))};
    StandaloneFamilyServices services;
    RecordingReporter reporter{true};
    FolderClockingStore clockings{folder.path()};
    devices::zk::ZkClient client;
    model::ClockRecord clockRecord;
    // Where the branch says the lines of legacy requests it takes over.
    QStringList takeoverLines;
    devices::zk::ZkFamilyBranch branch{
        services, clockings, [this](const QString& text) { takeoverLines << text; }, client};
    QList<model::CommandOutcome> outcomes;
    VfSeriesSim clock;
};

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
    // The time the clock was set to goes back in the set-time command's outcome alone.
    EXPECT_FALSE(outcomes[0].learned.timeSent);
    EXPECT_EQ(outcomes[1].learned.timeSent, "08:01:02 05/03/2022");
    EXPECT_FALSE(outcomes[2].learned.timeSent);
    // Each command is one session, ended with CMD_EXIT; the clock record's port 4371 is not
    // used, as the simulator listens on 4370 only.
    EXPECT_EQ(clock.codes(),
              QList<int>({1000, 201, 1001, 1000, 202, 201, 1001, 1000, 11, 1100, 1001}));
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

TEST_F(ZkBranch, ADownloadOfNoRecordsCompletes) {
    ASSERT_TRUE(startClock({}));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(lines(), QStringList({"Clock # 1.1  - Connecting, please wait....",
                                    "Clock # 1.1  - Download completed"}));
    EXPECT_FALSE(clock.codes().contains(15));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "Success"}));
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

// A clock that waits the generous bound for every answer: only STOP ends a wait for one.
class ZkBranchStop : public ZkBranch {
protected:
    ZkBranchStop() : ZkBranch({GenerousWait, GenerousWait, 100ms}) {}
};

// STOP while the clock holds back an answer, or leaves the clear unanswered: the wait ends at
// once. During the transfer nothing is saved and the records stay on the clock; once the
// records are saved, a clear that STOP cuts off (or keeps from going out) is not taken for
// done, and the rerun leaves the records out as saved before and clears them. Either way the
// rerun leaves every clocking in the export once.
TEST_F(ZkBranchStop, StopDuringADownloadEndsItsWaitAndWritesNothingTwice) {
    struct Case {
        const char* name;
        // How the clock answers, and what must have happened before STOP is pressed, given
        // the command codes the clock received in this case.
        QString knobs;
        std::function<bool(const QList<int>& received)> stopWhen;
        int exportedLines;
        QString line;
        int clearsBeforeRerun;
        QStringList result;
        QStringList rerunResult;
    };
    const QString notCleared =
        "Clock # 1.1  - Download failed: Stopped; " + device_common::ClearNotConfirmed;
    const QList<Case> cases = {
        {"during the transfer",
         R"("replyDelayMs": {"1503": 300})",
         [](const QList<int>& received) { return received.contains(1503); },
         0,
         "Clock # 1.1  - Download failed: Stopped",
         0,
         {"0 clockings saved", "FAILED!"},
         {"3 clockings saved", "Success"}},
        {"after the save, before the clear",
         R"("replyDelayMs": {"50": 300})",
         [this](const QList<int>&) { return !exported().isEmpty(); },
         3,
         notCleared,
         0,
         {"3 clockings saved", "FAILED!"},
         {"3 clockings left out as saved before", "0 clockings saved", "Success"}},
        {"during a clear the clock never answers",
         R"("noReply": [15])",
         [](const QList<int>& received) { return received.contains(15); },
         3,
         notCleared,
         1,
         {"3 clockings saved", "FAILED!"},
         {"3 clockings left out as saved before", "0 clockings saved", "Success"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ASSERT_TRUE(startClock({}, R"("generatedRecords": 3, )" + c.knobs));
        // The packet log goes on from the case before.
        const qsizetype before = clock.codes().size();
        QElapsedTimer sinceStop;
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (!services.flags.StopRequested && c.stopWhen(clock.codes().mid(before))) {
                services.flags.StopRequested = true;
                sinceStop.start();
            }
        });
        stop.start(10);
        EXPECT_TRUE(dispatch(7));
        stop.stop();
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 5'000);
        services.flags.StopRequested = false;
        EXPECT_TRUE(lines().contains(c.line)) << lines().join("|").toStdString();
        EXPECT_EQ(resultMessages(), c.result);
        EXPECT_EQ(exported().count("\r\n"), c.exportedLines);
        EXPECT_EQ(clock.codes().mid(before).count(15), c.clearsBeforeRerun);
        // The session is ended all the same, without waiting for the clock's answer.
        EXPECT_TRUE(waitGenerously([&] { return clock.codes().last() == 1001; }));

        // The clock, as it answers again, still holds every record.
        clock.stop();
        ASSERT_TRUE(startClock({}, R"("generatedRecords": 3)"));
        outcomes.clear();
        EXPECT_TRUE(dispatch(7));
        EXPECT_EQ(resultMessages(), c.rerunResult);
        EXPECT_EQ(exported().count("\r\n"), 3);
        EXPECT_EQ(clock.codes().mid(before).count(15), c.clearsBeforeRerun + 1);
    }
}

// STOP at seeded-random instants of a download whose every step takes a while, each followed
// by a rerun: every clocking is in the export once, and the clock is left empty.
TEST_F(ZkBranch, StopAtAnyInstantThenARerunExportsEveryClockingOnce) {
    const unsigned seed = kl::test::testSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (int round = 0; round < 12; ++round) {
        startAfresh();
        ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "replyDelayMs":
            {"1003": 20, "50": 30, "1503": 30, "1502": 20, "15": 30, "1002": 20})"));
        const int stopAfterMs = std::uniform_int_distribution<int>(0, 220)(random);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", STOP after " << stopAfterMs << " ms");
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [this] { services.flags.StopRequested = true; });
        stop.start(stopAfterMs);
        dispatch(7);
        stop.stop();
        services.flags.StopRequested = false;

        EXPECT_TRUE(dispatch(7));
        const QString text = exported();
        EXPECT_EQ(text.count("\r\n"), 10) << lines().join("|").toStdString();
        for (int user = 1; user <= 10; ++user)
            EXPECT_EQ(text.count(QString(",%1,05/03/2022,").arg(user)), 1) << user;
        EXPECT_EQ(resultMessages().last(), "Success");
    }
}

// A clock that acknowledges the clear and still counts its records is not cleared: each
// download says so and fails, and the next one skips what the last one saved.
TEST_F(ZkBranch, AClearTheClockConfirmsButDoesNotCarryOutFailsAndWritesNothingTwice) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "clearKeepsRecords": true)"));
    const QString reason = "the clock acknowledged the clear but still counts 10 records";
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
// clock just restarted, or busy); run 3 is served the saved records again: they are skipped and
// cleared, and every clocking is exported once.
TEST_F(ZkBranch, SavedRecordsServedAgainAfterAnEmptyCountAreExportedOnce) {
    ASSERT_TRUE(startClock({}, R"("generatedRecords": 10, "clearFailsAt": 1, "zeroCountAt": 3)"));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(resultMessages(), QStringList({"10 clockings saved", "FAILED!", "0 clockings saved",
                                             "Success", "10 clockings left out as saved before",
                                             "0 clockings saved", "Success"}));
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

// A record the export cannot take as stored goes to the reject file with its reason and the
// clock's address; the others are exported, and the clock is cleared of all.
TEST_F(ZkBranch, AnOddRecordIsKeptInTheRejectFileAndTheClockIsCleared) {
    const QString later = QDateTime::currentDateTime().addDays(2).toString("yyyy-MM-dd HH:mm:ss");
    struct Case {
        const char* name;
        QString record;
        QString kept;
    };
    const QList<Case> cases = {
        {"a quote in the user ID", R"({"user": "12\"34", "time": "2022-03-05 09:00:00"})",
         "a user ID with a quote, a comma or a control character, which the export cannot "
         "carry - 0001.0001,I,12\"34,05/03/2022,09:00:00,,,,,,"},
        {"a comma in the user ID", R"({"user": "12,34", "time": "2022-03-05 09:00:00"})",
         "0001.0001,I,12,34,05/03/2022,09:00:00,,,,,,"},
        {"a CR in the user ID", R"({"user": "12\r34", "time": "2022-03-05 09:00:00"})",
         "0001.0001,I,12[0D]34,05/03/2022,09:00:00,,,,,,"},
        {"dated 2031", R"({"user": "77", "time": "2031-01-02 09:00:00"})",
         "the time 02/01/2031 09:00:00, more than 36 hours ahead of this computer's clock - "
         "0001.0001,I,77,02/01/2031,09:00:00,,,,,,"},
        {"two days ahead", QString(R"({"user": "77", "time": "%1"})").arg(later),
         "more than 36 hours ahead of this computer's clock"},
        {"dated 2000", R"({"user": "77", "time": "2000-06-01 09:00:00"})",
         "the time 01/06/2000 09:00:00, before 2001 - 0001.0001,I,77,01/06/2000,09:00:00,,,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        QFile::remove(clockings.rejectPath());
        ASSERT_TRUE(startClock(QString(OneRecord) + ", " + c.record));
        // The packet log goes on from the case before.
        const qsizetype before = clock.codes().size();
        EXPECT_TRUE(dispatch(7));
        EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
        EXPECT_EQ(rejected().count("\r\n"), 1) << rejected().toStdString();
        EXPECT_TRUE(rejected().contains(" - clock 0001.0001 - ")) << rejected().toStdString();
        EXPECT_TRUE(rejected().contains(c.kept)) << rejected().toStdString();
        EXPECT_TRUE(lines().contains("Clock # 1.1  - Download completed"))
            << lines().join("|").toStdString();
        EXPECT_EQ(clock.codes().mid(before).count(15), 1);
        EXPECT_EQ(resultMessages(), QStringList({"1 clocking kept out of the payroll file in "
                                                 "Rejected_Transactions.txt",
                                                 "1 clocking saved", "Success"}));
        // The clock served nothing more; a rerun writes neither file again.
        EXPECT_TRUE(dispatch(7));
        EXPECT_EQ(exported().count("\r\n"), 1);
        EXPECT_EQ(rejected().count("\r\n"), 1);
    }
}

// A record kept aside that the clock still serves went to no payroll file: the next run leaves
// it out as kept aside before, never as saved before, and "saved" counts only what reached
// the payroll file.
TEST_F(ZkBranch, ARecordKeptAsideAndServedAgainIsNeverCalledSaved) {
    ASSERT_TRUE(
        startClock(QString(OneRecord) + R"(, {"user": "77", "time": "2000-06-01 09:00:00"})",
                   R"("clearKeepsRecords": true)"));
    dispatch(7);
    dispatch(7);
    EXPECT_EQ(exported().count("\r\n"), 1);
    EXPECT_EQ(rejected().count("\r\n"), 1);
    EXPECT_EQ(resultMessages(),
              QStringList({"1 clocking kept out of the payroll file in Rejected_Transactions.txt",
                           "1 clocking saved", "FAILED!", "1 clocking left out as saved before",
                           "1 clocking left out as kept aside before in "
                           "Rejected_Transactions.txt",
                           "0 clockings saved", "FAILED!"}));
}

// A clock whose odd records outnumber its good ones (its own clock jumped to 2031, user IDs with
// a quote or a control character) is downloaded all the same: each odd record goes to the
// reject file, the good ones to the export, and the clock is cleared.
TEST_F(ZkBranch, MostlyOddRecordsNeverKeepTheGoodOnesOnTheClock) {
    QStringList records{OneRecord};
    for (int n = 0; n < 6; ++n)
        records << QString(R"({"user": "7%1", "time": "2031-01-02 09:00:0%1"})").arg(n);
    records << R"({"user": "12\"34", "time": "2022-03-05 09:00:00"})"
            << R"({"user": "12\u000134", "time": "2022-03-05 09:00:01"})";
    ASSERT_TRUE(startClock(records.join(',')));
    EXPECT_TRUE(dispatch(7));
    EXPECT_EQ(exported(), "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,\r\n");
    EXPECT_EQ(rejected().count("\r\n"), 8) << rejected().toStdString();
    EXPECT_EQ(rejected().count("more than 36 hours ahead of this computer's clock"), 6);
    EXPECT_EQ(rejected().count("a user ID with a quote, a comma or a control character"), 2);
    EXPECT_EQ(clock.codes().count(15), 1);
    EXPECT_EQ(resultMessages().last(), "Success");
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

// A record with an in/out state or verify method the notes do not list, or bytes left after its
// user ID's end, is a clocking like the others: all ten are saved and the clock is emptied.
TEST_F(ZkBranch, FieldsNobodyListedNeitherFailNorHoldTheClock) {
    struct Case {
        const char* name;
        QString record;
        QString line;
    };
    const QList<Case> cases = {
        {"in/out state 255",
         R"({"user": "1234", "state": 255, "verify": 1, "time": "2022-03-05 08:01:02"})",
         "0001.0001,,1234,05/03/2022,08:01:02,,,,,,"},
        {"verify method 40",
         R"({"user": "1234", "state": 1, "verify": 40, "time": "2022-03-05 08:01:02"})",
         "0001.0001,O,1234,05/03/2022,08:01:02,,,,,,"},
        {"bytes after the user ID's NUL",
         R"({"idBytes": "31323334 00 35363738 20 0000000000000000000000000000", "state": 0,
             "time": "2022-03-05 08:01:02"})",
         "0001.0001,I,1234,05/03/2022,08:01:02,,,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        // The odd record early, then nine ordinary ones.
        ASSERT_TRUE(startClock(c.record, R"("generatedRecords": 9)"));
        EXPECT_TRUE(dispatch(7));
        const QStringList saved = exported().split("\r\n", Qt::SkipEmptyParts);
        ASSERT_EQ(saved.size(), 10) << lines().join("|").toStdString();
        EXPECT_EQ(saved.first(), c.line);
        EXPECT_EQ(resultMessages(), QStringList({"10 clockings saved", "Success"}));
        devices::zk::ZkClient probe{devices::zk::ZkTimeouts{1000ms, 500ms, 100ms}};
        qint32 held = -1;
        ASSERT_TRUE(probe.ConnectClock(clockRecord.IPAddress, 4370));
        ASSERT_TRUE(probe.ReadAttendanceCount(1, held));
        EXPECT_EQ(held, 0);
    }
}

// Ten 40-byte records whose padding holds more than zeros, and would read as 25 16-byte records
// but for their reserved bytes, on a clock that counts 25: both layouts give every record a
// user, and in both some record's padding holds what no clock was seen to store there, so not
// even the count tells which the clock stored: nothing is saved or cleared.
TEST_F(ZkBranch, ADataSetNoLayoutReadsIsNeitherSavedNorCleared) {
    const QString pair =
        R"({"userSn": 1, "idBytes": "3131 00e77c2a 0001 000000000000 05000000 bee77c2a 0100",
            "spareBytes": "06000000 bee77c2a", "verify": 1, "state": 0,
            "time": "2022-03-05 08:01:02"},
           {"userSn": 2, "idBytes": "3232 00000000 07000000 bee77c2a 0001 000000000000 0100",
            "spareBytes": "0000000000000000", "verify": 1, "state": 5,
            "time": "2022-03-05 07:57:52"})";
    ASSERT_TRUE(startClock(QStringList(5, pair).join(','), R"("countedRecords": 25)"));
    EXPECT_TRUE(dispatch(7));
    EXPECT_TRUE(lines().contains(
        "Clock # 1.1  - Download failed: the 400 bytes of attendance data read as 16 and 40-byte "
        "records alike, giving 25 and 10 records where the clock counts 25, and in each a record "
        "holds what no clock was seen to store: as 16-byte records, record 2 has bytes other than "
        "zero in its padding; as 40-byte records, record 1 has bytes other than zero in its "
        "padding: which the clock stored cannot be told"))
        << lines().join("|").toStdString();
    EXPECT_EQ(exported(), "");
    EXPECT_FALSE(clock.codes().contains(15));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "FAILED!"}));
}

// A 16-byte record of state 9 dated March 2024 reads as two 8-byte records too, the first of
// state 46: in each reading a record holds a state the notes do not name. A clock that counts one
// record is downloaded as 16-byte records and cleared, its record of state 9 exported with no
// direction like any state the notes do not name; one that counts three, which neither reading
// gives, fails every run naming both readings and the count, and keeps its record.
TEST_F(ZkBranch, TheClocksCountDecidesBetweenReadingsWithUnlistedStates) {
    pinned.advance(std::chrono::days(731));
    struct Case {
        const char* knobs;
        QString exported;
        QString said;
        QStringList results;
        qsizetype clears;
    };
    const QList<Case> cases{
        {R"("recordSize": 16)",
         "0001.0001,,1234,05/03/2024,08:01:02,,,,,,\r\n",
         "Clock # 1.1  - Download completed",
         {"1 clocking saved", "Success"},
         1},
        {R"("recordSize": 16, "countedRecords": 3)",
         "",
         "Clock # 1.1  - Download failed: the 16 bytes of attendance data read as 8 and 16-byte "
         "records alike, giving 2 and 1 records where the clock counts 3, and in each a record "
         "holds what no clock was seen to store: as 8-byte records, record 1 has the in/out state "
         "46; as 16-byte records, record 1 has the in/out state 9: which the clock stored cannot "
         "be told",
         {"0 clockings saved", "FAILED!", "0 clockings saved", "FAILED!"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knobs);
        startAfresh();
        const qsizetype clearsBefore = clock.codes().count(15);
        ASSERT_TRUE(startClock(
            R"({"user": "1234", "state": 9, "verify": 1, "time": "2024-03-05 08:01:02"})",
            c.knobs));
        for (qsizetype run = 0; run < c.results.size() / 2; ++run)
            EXPECT_TRUE(dispatch(7));
        EXPECT_TRUE(lines().contains(c.said)) << lines().join("|").toStdString();
        EXPECT_EQ(exported(), c.exported);
        EXPECT_EQ(rejected(), "");
        EXPECT_EQ(resultMessages(), c.results);
        EXPECT_EQ(clock.codes().count(15) - clearsBefore, c.clears);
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
