// An R7 clock that answers every DELETE and deletes nothing, clocked on between downloads: each
// download reaches the pages behind those it keeps, so every clocking reaches payroll once, and
// none says that the clock was cleared; asked once more (a poll, which clocks it on too), it
// says how many it still holds. A clock that lists a copy of a clocking first on the next
// page is not one that kept what it deleted.

#include <QFile>

#include "device_common/clocking_download.h"
#include "device_common/records_alike.h"
#include "devices/r7/r7_download_fixture.h"

namespace {

using kl::test::R7DownloadTest;

TEST_F(R7DownloadTest, AClockKeepingWhatItAcknowledgedGivesItsLaterPagesAndIsNeverSaidCleared) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"generate", 120},
         {"clockedOnAtPoll", 10},
         {"faults", QJsonObject{{"DELETE /API/Clockings", QJsonObject{{"noopClear", true}}}}}}));
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        kl::devices::r7::R7Call downloading = call();
        QString url;
        kl::devices::r7::R7Download done;
        EXPECT_FALSE(
            kl::devices::r7::blnR7GetClockingsWithClear(clockings, downloading, url, true, done));
        const qsizetype polls = 2 * run;
        const QString said = kl::device_common::KeptWhatItCleared + "; " +
                             kl::device_common::stillHeldText(120 + 10 * polls);
        EXPECT_EQ(downloading.resultText.toStdString(), said.toStdString());
        ASSERT_TRUE(done.verdict);
        EXPECT_EQ(done.verdict->payrollFault.toStdString(), said.toStdString());
        expectEachOnce(exported(), 120 + 10 * (polls - 1));
    }
}

// A clock holding a copy of its 50th clocking under the same ID, which it counts (111 of them),
// right behind it: the copy stands first on the page after the one its original ends, whether a
// clearing download's delete of the original moved it there or the pages are asked for by number.
// The copy is served: kept in the reject file with its reason, beside the 110 saved, said as kept
// aside, never as a clock that served fewer than it holds or kept what it deleted; a clearing
// download empties the clock.
TEST_F(R7DownloadTest, ACopyListedFirstOnTheNextPageIsServedAndKeptAside) {
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "clearing" : "not clearing");
        QJsonArray held = kl::test::numberedClockings(110);
        held.insert(50, held[49]);
        ASSERT_NO_FATAL_FAILURE(
            startClock({{"clockings", held}, {"deletesOneOf", QJsonArray{"c50"}}}));
        forgetEarlierDownloads();
        QFile::remove(clockings.rejectPath());
        EXPECT_TRUE(download(clear)) << resultText.toStdString();
        EXPECT_EQ(countLines().join("|").toStdString(),
                  "1 clocking kept out of the payroll file in Rejected_Transactions.txt|110 "
                  "clockings saved");
        EXPECT_EQ(exported().size(), 110);
        EXPECT_EQ(
            clockings.rejectedBytes().count(kl::device_common::ListedAgainOnTheNextPage.toUtf8()),
            1);
        EXPECT_EQ(clockingsLeft(), clear ? 0 : 111);
    }
}

// A clock whose clear of the download's last page leaves it empty, asked for its count once more
// after a download that served fewer than it counted or saw it list again what it deleted:
// holding its 50th clocking twice under one ID, counting 56 and serving 55, as the delete of the
// first page takes both; or listing its last two clockings once more after its last delete, as
// its listing lags behind it. Each clocking is saved once, the run is carried out and says what
// the clock did, and the clock is empty.
TEST_F(R7DownloadTest, AClockItsClearEmptiedIsCarriedOutWhateverItsCountOrListingSaid) {
    QJsonArray twice = kl::test::numberedClockings(55);
    twice.insert(50, twice[49]);
    const struct {
        const char* name;
        QJsonObject scenario;
        const char* said;
    } cases[] = {
        {"its 50th twice under one ID",
         {{"clockings", twice}},
         "The device said it holds 56 clockings and served 55; asked once more, it says it "
         "holds none: its clear emptied it, taking the 1 more it counted"},
        {"its last two listed again after its last delete",
         {{"clockings", kl::test::numberedClockings(55)}, {"listsLastClearedAgain", 2}},
         "The device served 55 clockings, and listed again some whose clear it acknowledged; "
         "asked once more, it says it holds none: its clear emptied it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock(c.scenario));
        forgetEarlierDownloads();
        EXPECT_TRUE(download(true)) << resultText.toStdString();
        ASSERT_TRUE(lastDownload.verdict);
        EXPECT_TRUE(lastDownload.verdict->carriedOut) << lastDownload.verdict->reason.toStdString();
        EXPECT_EQ(exported().size(), 55);
        EXPECT_EQ(clockingsLeft(), 0);
        QStringList said;
        for (kl::test::FakeRunSession& made : sessions)
            said += made.reporter().resultLines;
        EXPECT_TRUE(said.join('|').contains(QString::fromUtf8(c.said)))
            << said.join('|').toStdString();
    }
}

} // namespace
