// A face terminal that keeps what it was told to delete, or serves it again later: each
// clocking still reaches the export once.
#include <chrono>

#include <QFile>

#include "device_common/clocking_download.h"
#include "devices/face_terminal/face_download_fixture.h"
#include "support/pinned_clock.h"

namespace kl::test {
namespace {

// However a delete goes wrong, the block stays saved, and the download after it writes no
// record twice: it deletes again what the terminal still holds. A delete answered and not
// carried out ends the download only once the pages behind the block are saved too.
TEST_F(FaceDownloadTest, ADeleteNotDoneEndsTheDownloadAndTheRerunWritesNothingTwice) {
    const struct {
        const char* name;
        QJsonObject fault;
        qsizetype firstSaved;
    } cases[] = {
        {"refused", {{"status", 500}, {"body", "{}"}}, 50},
        {"dropped", {{"drop", true}}, 50},
        {"carried out, its answer lost", {{"dropAnswer", true}}, 50},
        {"answered but not carried out", {{"noopDelete", true}}, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject fault = c.fault;
        fault["times"] = 1;
        forgetEarlierDownloads();
        const QJsonArray records = distinctRecords(70);
        startTerminal({{"records", records},
                       {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime", fault}}}});
        EXPECT_FALSE(download());
        EXPECT_EQ(exported().size(), c.firstSaved);

        EXPECT_TRUE(download()) << resultText.toStdString();
        EXPECT_TRUE(sim->records().isEmpty());
        EXPECT_EQ(exported().size(), 70);
        expectNoneLostOrTwice(records);
    }
}

// A terminal that keeps to time ranges, answers every delete and carries none out, holding
// three pages' worth: each download reads on past the pages it served already to those
// behind them, saves what it has not saved before, and says that the terminal was not
// cleared. New clockings the terminal takes in between downloads reach the export too, each
// record once.
TEST_F(FaceDownloadTest, ATerminalKeepingWhatItDeletesHasEveryPageSavedOnce) {
    const QJsonObject keepsDeleted{
        {"POST /newDeleteRecordsByUnixTime", QJsonObject{{"noopDelete", true}}}};
    // What the terminal holds at each download, and what that download saves.
    const struct {
        int held;
        int saved;
    } downloads[] = {{130, 130}, {150, 20}, {150, 0}};
    forgetEarlierDownloads();
    for (const auto& d : downloads) {
        SCOPED_TRACE(d.held);
        const QJsonArray records = distinctRecords(d.held);
        startTerminal({{"records", records}, {"faults", keepsDeleted}});
        EXPECT_FALSE(download());
        EXPECT_EQ(resultText, "Clockings saved, but the terminal was not cleared: it still lists "
                              "clockings it was told to delete");
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->saved, d.saved);
        EXPECT_EQ(sim->records().size(), d.held);
        EXPECT_EQ(exported().size(), d.held);
        expectNoneLostOrTwice(records);
    }
}

// A terminal that answers every delete and carries none out serves its records on every run:
// seven weeks later each is still known as saved, so each is exported once.
TEST_F(FaceDownloadTest, RecordsServedAgainSevenWeeksAfterFailedDeletesAreExportedOnce) {
    test::PinnedClock pinned(QDateTime::currentDateTimeUtc());
    forgetEarlierDownloads();
    startTerminal({{"records", distinctRecords(30)},
                   {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                           QJsonObject{{"noopDelete", true}}}}}});
    for (const int day : {0, 46}) {
        SCOPED_TRACE(day);
        pinned.advance(std::chrono::days(day));
        download();
        const QStringList lines = exported();
        EXPECT_EQ(lines.size(), 30);
        EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), 30);
    }
}

// A terminal that keeps to time ranges, answers every delete without carrying it out and makes
// up a record each time it is listed serves one new clocking in every block, among those it
// served before: the download ends once what it served again outgrows what it brought by the
// download's allowance, failed with its reason, said once, and has written each clocking once.
// (A download still going at three times the blocks in a row that bring little is stopped.)
TEST_F(FaceDownloadTest, ATerminalMakingUpARecordInEveryListingEndsItsDownload) {
    startTerminal({{"generate", 60},
                   {"makesUpOnListing", true},
                   {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                           QJsonObject{{"noopDelete", true}}}}}});
    int blocks = 0;
    listening.onProgress = [&](const QString& line) {
        if (line.contains("Received Block") &&
            ++blocks == 3 * device_common::MaxFruitlessBlocksInARow)
            family.flags.StopRequested = true;
    };
    EXPECT_FALSE(download());
    // 49 served again in each block after the first, which brought 50 new, against one new.
    const QString told =
        "the device kept serving what the download cannot save: 1078 repeats, "
        "records kept aside or answers with nothing new, against 72 clockings saved";
    EXPECT_EQ(resultText, told) << resultText.toStdString();
    EXPECT_LE(blocks, 23);
    EXPECT_LE(progressLines().filter(told).size(), 1);
    const QStringList lines = exported();
    EXPECT_EQ(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());
    EXPECT_GE(lines.size(), blocks);
}

// A clocking saved 46 days ago whose delete the terminal refused is held back by the
// terminal, restarted and still loading its store, until a reading has gone past its place: it
// comes in at the head of the listing, pushing what was read one place on, and that reading
// never shows it. Such a listing is not whole, so the clocking stays known as saved and the
// next download, which is shown it, does not write it again.
TEST_F(FaceDownloadTest, AClockingLoadedBehindTheReadingIsNotForgottenAsGone) {
    const qint64 longAgo = March2022 - 86'400'000;
    struct Case {
        const char* name;
        QJsonObject terminal;
        // What the restarted terminal lists besides the clocking, none of it saved before:
        // records without a usable time, then clockings.
        int untimed;
        int timed;
        // The listing answer from which the terminal lists the clocking: one after the first
        // page of the download's last reading.
        int listedFrom;
        QString pageSize = "3";
    };
    const QList<Case> cases{
        // Each block is read from the head: the last reading goes past the records without a
        // usable time (answers 4 to 6).
        {"by time range, past records without a usable time", {{"storedOrder", true}}, 6, 0, 5},
        // Pages of two: pushed one place on, the terminal's second page looks like its first
        // from its second record on, as where the index counts records (answers 7 to 10).
        {"by time range, pages of two", {{"storedOrder", true}}, 6, 0, 8, "2"},
        // Found to keep to no range at its clockings (answer 7) and read whole to its end; the
        // delete's listings take answers 9 to 13, and the last reading (answers 14 to 16) shows
        // nothing new.
        {"read whole, past records without a usable time",
         {{"storedOrder", true}, {"ignoresRange", true}},
         6,
         3,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEarlierDownloads();
        family.settings.PaginationSize = c.pageSize;
        QFile::remove(clockings.rejectPath());
        QJsonObject terminal = c.terminal;
        terminal["records"] = QJsonArray{record(longAgo, "held")};
        terminal["faults"] = QJsonObject{
            {"POST /newDeleteRecordsByUnixTime", QJsonObject{{"status", 500}, {"body", "{}"}}}};
        startTerminal(terminal);
        download();
        ASSERT_EQ(exported().filter(",held,").size(), 1);

        pinned.advance(std::chrono::days(46));
        QJsonObject held = record(longAgo, "held");
        held["listedFrom"] = c.listedFrom;
        terminal = c.terminal;
        QJsonArray restarted = untimedRecords(c.untimed);
        restarted.prepend(held);
        for (const QJsonValue& clocking : distinctRecords(c.timed))
            restarted.append(clocking);
        terminal["records"] = restarted;
        startTerminal(terminal);
        EXPECT_TRUE(download()) << resultText.toStdString();
        ASSERT_TRUE(counts);
        // The clocking came in while this download read the terminal, and it was not shown.
        EXPECT_GE(requests("/newFindRecords").size(), c.listedFrom);
        EXPECT_EQ(counts->savedBefore, 0);

        EXPECT_TRUE(download()) << resultText.toStdString();
        ASSERT_TRUE(counts);
        EXPECT_EQ(counts->saved, 0);
        EXPECT_EQ(exported().filter(",held,").size(), 1);
    }
}

// Run 1 saves a block and its delete fails; run 2 finds the terminal listing nothing once (a
// terminal just restarted, or busy); run 3 is served the saved block again: it is skipped and
// deleted, and every record is exported once.
TEST_F(FaceDownloadTest, ASavedBlockServedAgainAfterAnEmptyListingIsExportedOnce) {
    const QJsonArray records = distinctRecords(70);
    startTerminal(
        {{"records", records},
         {"faults", QJsonObject{{"POST /newDeleteRecordsByUnixTime",
                                 QJsonObject{{"status", 500}, {"body", "{}"}, {"times", 1}}},
                                {"GET /newFindRecords",
                                 QJsonObject{{"emptyList", true}, {"from", 6}, {"times", 1}}}}}});
    EXPECT_FALSE(download());
    EXPECT_EQ(exported().size(), 50);
    EXPECT_TRUE(download()) << resultText.toStdString();
    EXPECT_EQ(sim->records().size(), 70);
    EXPECT_TRUE(download()) << resultText.toStdString();
    EXPECT_TRUE(sim->records().isEmpty());
    EXPECT_EQ(exported().size(), 70);
    expectNoneLostOrTwice(records);
}

} // namespace
} // namespace kl::test
