// The face terminal's download ended by a failure, a damaged answer, the time limit or STOP:
// each says its reason, and what was not saved stays on the terminal.
#include <chrono>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTimer>

#include "device_common/download_verdict.h"
#include "devices/face_terminal/face_download_fixture.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

TEST_F(FaceDownloadTest, AFailedSaveKeepsItsBlockAndTheRestOnTheTerminal) {
    startTerminal({{"generate", 120}});
    // The export folder goes once the first block is shown saved.
    listening.onProgress = [this](const QString& line) {
        if (line.contains("Received Block 1"))
            QDir().rename(folder.filePath("data"), folder.filePath("gone"));
    };
    EXPECT_FALSE(download());
    EXPECT_TRUE(resultText.startsWith("Failed to save clockings to file! ") &&
                resultText.contains(folder.filePath("data")))
        << resultText.toStdString();
    const QStringList progress = progressLines();
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[0], "Clock # 1.2 > Received Block 1 (50 transactions) > Saved");
    EXPECT_EQ(progress[1], "Clock # 1.2 > Received Block 2 (50 transactions) > " + resultText);
    EXPECT_EQ(sim->records().size(), 70);
    EXPECT_EQ(requests("/newDeleteRecordsByUnixTime").size(), 1);
}

TEST_F(FaceDownloadTest, FailuresEndTheDownloadWithTheirReason) {
    struct Case {
        QJsonObject faults;
        QString resultText;
        qsizetype left;
    };
    const QJsonObject refuse{{"status", 500}, {"body", "{}"}};
    // A delete refused or not done as listed leaves the saved block on the terminal, and says so.
    const QString stays = "; " + kl::device_common::SavedStayOnClock;
    const QList<Case> cases{
        {{{"POST /newDeleteRecordsByUnixTime", refuse}},
         "Failed to clear! The terminal's server failed: status 500 Internal Server Error" + stays,
         60},
        // Block 1, its time range in two pages and again right before its delete, then block 2.
        {{{"GET /newFindRecords", QJsonObject{{"status", 404}, {"from", 6}}}},
         "Command not supported",
         10},
        // The end of block 1's time range, as the block is listed and right before its delete.
        {{{"GET /newFindRecords", QJsonObject{{"status", 404}, {"from", 3}}}},
         "Command not supported",
         60},
        {{{"GET /newFindRecords", QJsonObject{{"status", 404}, {"from", 5}}}},
         "Command not supported" + stays,
         60},
        // Block 1's range listed right before its delete without the block's records.
        {{{"GET /newFindRecords", QJsonObject{{"emptyList", true}, {"from", 4}, {"times", 1}}}},
         "Clockings saved, but the terminal was not cleared: the terminal listed the saved "
         "clockings' times otherwise right before their delete; the next download lists them "
         "again" +
             stays,
         60},
        {{{"GET /newFindRecords", QJsonObject{{"drop", true}}}},
         "The connection was closed before an answer came",
         60},
        // A terminal that answers the delete but keeps the records.
        {{{"POST /newDeleteRecordsByUnixTime", QJsonObject{{"noopDelete", true}}}},
         "Clockings saved, but the terminal was not cleared: it still lists clockings it was "
         "told to delete",
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.faults).toJson().toStdString());
        forgetEarlierDownloads();
        startTerminal({{"generate", 60}, {"faults", c.faults}});
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, c.resultText);
        EXPECT_EQ(sim->records().size(), c.left);
        // Nothing is written twice.
        EXPECT_LE(exported().size(), 60);
    }
}

TEST_F(FaceDownloadTest, AnAnswerThatCannotBeReadFailsTheDownloadAndDeletesNothing) {
    struct Case {
        const char* name;
        QJsonObject answer;
        int from;
    };
    const QList<Case> cases{
        {"cut short",
         {{"body", R"({"code":"LAN_SUS-0","msg":"success","data":{"records":[{"personId":"1",)"
                   R"("time":16464)"}},
         1},
        {"not UTF-8",
         {{"body", "{\"msg\":\"caf\u00e9\",\"data\":{\"records\":[]}}"}, {"latin1", true}},
         1},
        {"records as an object",
         {{"body",
           QJsonObject{{"msg", "success"}, {"data", QJsonObject{{"records", record(March2022)}}}}}},
         1},
        // The listing of the first block's time range.
        {"cut short after a block", {{"body", R"({"data":{"records":[)"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        QJsonObject fault = c.answer;
        fault["from"] = c.from;
        fault["times"] = 1;
        startTerminal({{"generate", 60}, {"faults", QJsonObject{{"GET /newFindRecords", fault}}}});
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, "The terminal's answer could not be read: no clockings taken");
        EXPECT_TRUE(exported().isEmpty());
        EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());
        EXPECT_EQ(sim->records().size(), 60);
    }
}

// A listing whose record nests deeper than any answer, or holds more members than any record
// (answered once, in front of the terminal's own records), is a damaged answer: the download
// fails saying so, at once, without exhausting the stack or the processor, and deletes
// nothing; the next run downloads normally.
TEST_F(FaceDownloadTest, ARecordNestedTooDeepOrTooLargeIsADamagedAnswerAndTheNextRunDownloads) {
    QByteArray manyMembers;
    for (int n = 0; n < 400'000; ++n)
        manyMembers += "\"m" + QByteArray::number(n) + "\":0,";
    const struct {
        const char* name;
        QByteArray inFront;
    } cases[] = {
        {"nested 50,000 deep",
         "\"deep\":" + QByteArray(50'000, '[') + QByteArray(50'000, ']') + ","},
        {"400,000 members", manyMembers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        const QByteArray body = R"({"code":"LAN_SUS-0","msg":"success","success":true,)"
                                R"("data":{"records":[{)" +
                                c.inFront + R"("personId":"9","time":1646453229000}]}})";
        startTerminal({{"generate", 60},
                       {"faults", QJsonObject{{"GET /newFindRecords",
                                               QJsonObject{{"body", QString::fromLatin1(body)},
                                                           {"times", 1}}}}}});
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(download());
        EXPECT_LT(took.elapsed(), 20'000);
        EXPECT_EQ(resultText, "The terminal's answer could not be read: no clockings taken");
        EXPECT_TRUE(exported().isEmpty());
        EXPECT_TRUE(requests("/newDeleteRecordsByUnixTime").isEmpty());

        EXPECT_TRUE(download()) << resultText.toStdString();
        EXPECT_EQ(exported().size(), 60);
        EXPECT_TRUE(sim->records().isEmpty());
    }
}

TEST_F(FaceDownloadTest, ATerminalServingNewRecordsOnEveryFetchEndsAtTheTimeLimit) {
    startTerminal({{"generate", 50}, {"growEveryFetch", 50}});
    // The clock's time-out of 3 s allows 3 hours; each block here takes 50 minutes.
    listening.onProgress = [this](const QString&) {
        pinned.advance(std::chrono::minutes(50));
    };
    EXPECT_FALSE(download());
    EXPECT_EQ(resultText, "the device kept serving clockings: stopped at the time limit after 200");
    EXPECT_EQ(requests("/newDeleteRecordsByUnixTime").size(), 4);
    // Each record created is in the export once or still on the terminal.
    const QStringList lines = exported();
    EXPECT_EQ(lines.size(), 200);
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_EQ(lines.size() + sim->records().size(), 50 + 50 * requests("/newFindRecords").size());
}

// A terminal that takes in clockings stamped in the year 2100 on every fetch, a stream of
// records no payroll file may take: each goes to the reject file, and the download ends once
// they outgrow what it saved by the download's allowance, failed, said once, with the reject
// file that allowance and a block long. (A download still going at ten times those blocks is
// stopped.)
TEST_F(FaceDownloadTest, ATerminalServingOnlyRecordsItCannotSaveEndsItsDownload) {
    const qint64 year2100 = 4'102'444'800'000;
    startTerminal({{"generate", 50}, {"generateFrom", year2100}, {"growEveryFetch", 50}});
    const qint64 mostBlocks = device_common::FreeUnusablePerDownload / 50 + 1;
    int blocks = 0;
    listening.onProgress = [&](const QString& line) {
        if (line.contains("Received Block") && ++blocks == 10 * mostBlocks)
            family.flags.StopRequested = true;
    };
    EXPECT_FALSE(download());
    const QString told = "the device kept serving what the download cannot save: ";
    EXPECT_TRUE(resultText.startsWith(told)) << resultText.toStdString();
    EXPECT_LE(blocks, mostBlocks);
    EXPECT_LE(progressLines().filter(told).size(), 1);
    EXPECT_TRUE(exported().isEmpty());
    EXPECT_LE(rejectedText().count('\n'), device_common::FreeUnusablePerDownload + 150);
}

// STOP while the terminal holds back the delete of a saved block: the wait ends at once, and
// the delete is not taken for done. Every record is in the export once after the rerun.
TEST_F(FaceDownloadTest, StopDuringAHeldDeleteEndsTheDownloadAtOnce) {
    for (const int block : {1, 2}) {
        SCOPED_TRACE(block);
        forgetEarlierDownloads();
        const QJsonArray records = distinctRecords(150);
        // The terminal serves one request at a time: it carries the held delete out after 10 s
        // (far longer than STOP may take), and only then answers the rerun.
        const QJsonObject heldDelete{{"delay", 10}, {"from", block}, {"times", 1}};
        startTerminal({{"records", records},
                       {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime", heldDelete}}}});
        QElapsedTimer sinceStop;
        QTimer stopDuringTheDelete;
        QObject::connect(&stopDuringTheDelete, &QTimer::timeout, [&] {
            if (!family.flags.StopRequested &&
                requests("/newDeleteRecordsByUnixTime").size() >= block) {
                family.flags.StopRequested = true;
                sinceStop.start();
            }
        });
        stopDuringTheDelete.start(10);
        EXPECT_FALSE(download());
        stopDuringTheDelete.stop();
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 5'000);
        EXPECT_EQ(resultText, "Stopped; " + device_common::ClearNotConfirmed);
        EXPECT_EQ(sim->records().size(), 150 - 50 * (block - 1));

        family.flags.StopRequested = false;
        ASSERT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().size(), 150);
        expectNoneLostOrTwice(records);
    }
}

// STOP while the terminal holds back its answer to a listing: the listing is abandoned, what was
// saved before is gone from the terminal and in the export once, the rest stays there, and a
// rerun brings it, each record once. (The driver's tests hold STOP at every step of a download
// to this.)
TEST_F(FaceDownloadTest, StopDuringAListingKeepsTheRestOnTheTerminalForTheRerun) {
    forgetEarlierDownloads();
    const QJsonArray records = distinctRecords(300);
    // A slow listing is the behaviour under test: the terminal answers its sixth, the second
    // block's (after the first block's listing and its range's two pages, listed once to check
    // and once again right before the delete), a second late.
    const QJsonObject heldBack{{"delay", 1}, {"from", 6}, {"times", 1}};
    startTerminal(
        {{"records", records}, {"faults", QJsonObject{{"GET /newFindRecords", heldBack}}}});
    QTimer stopDuringTheListing;
    QObject::connect(&stopDuringTheListing, &QTimer::timeout, [&] {
        if (requests("/newFindRecords").size() >= 6)
            family.flags.StopRequested = true;
    });
    stopDuringTheListing.start(10);
    EXPECT_FALSE(download());
    stopDuringTheListing.stop();
    EXPECT_EQ(resultText, "Stopped");
    family.flags.StopRequested = false;
    // At least the first block was saved and deleted before the listing STOP broke off.
    const qsizetype left = sim->records().size();
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 300);
    EXPECT_EQ(exported().size(), 300 - left);

    ASSERT_TRUE(download()) << resultText.toStdString();
    EXPECT_TRUE(sim->records().isEmpty());
    EXPECT_EQ(exported().size(), 300);
    expectNoneLostOrTwice(records);
}

TEST_F(FaceDownloadTest, ABadBlockSizeOrClockAddressIsRefusedBeforeAnyRequest) {
    startTerminal({{"generate", 3}});
    for (const QString size : {"0", "51", "x", ""}) {
        family.settings.PaginationSize = size;
        EXPECT_FALSE(download());
        EXPECT_TRUE(resultText.contains("PaginationSize must be 1 to 50"))
            << resultText.toStdString();
    }
    family.settings.PaginationSize = "50";
    // Lines that could not be built would be an empty text the export takes as written.
    clock.SiteNumber = "x";
    EXPECT_FALSE(download());
    EXPECT_TRUE(sim->journal().isEmpty());
    EXPECT_EQ(sim->records().size(), 3);
}

TEST_F(FaceDownloadTest, AnEmptyTerminalCompletesWithNothingWritten) {
    startTerminal();
    EXPECT_TRUE(download());
    EXPECT_EQ(resultText, "Download Complete, 0 clockings saved");
    EXPECT_TRUE(exported().isEmpty());
    EXPECT_TRUE(progressLines().isEmpty());
}

TEST_F(FaceDownloadTest, TheCheckSetsPendingOnlyWhenTheTerminalHoldsRecords) {
    for (const int held : {0, 2}) {
        startTerminal({{"generate", held}});
        FaceCall checking = call();
        QString pending;
        EXPECT_TRUE(blnUface_CheckIfClockings(checking, pending));
        EXPECT_EQ(pending, held ? "True" : "");
    }
}

} // namespace
} // namespace kl::test
