// An R7 clock that answers every DELETE and deletes nothing (it lists the clockings again from
// its next poll on), and leaves some of its clockings out of its listings and its count for a
// while: what it left out reaches the payroll file once when it lists it again, whatever this
// computer's clock read for one download.

#include <QJsonArray>

#include "devices/r7/r7_download_fixture.h"

namespace {

using kl::test::R7DownloadTest;

// The listings of the downloads: the first whole, `hiding` more without g5 and g6, then whole
// again.
QJsonArray listingsHidingTwo(int hiding) {
    QJsonArray listings{QJsonArray()};
    for (int download = 0; download < hiding; ++download)
        listings.append(QJsonArray{"g5", "g6"});
    return listings;
}

// Day after day for 48 days the clock lists g1 to g4 again, whose DELETE it answered and did
// not carry out: g5 and g6, left out all that time, are still known on day 49.
TEST_F(R7DownloadTest, ClockingsLeftOutFor48DaysByAClockThatDeletesNothingAreExportedOnce) {
    ASSERT_NO_FATAL_FAILURE(startClock(
        {{"generate", 6},
         {"leaveOut", listingsHidingTwo(48)},
         {"leftOutUncounted", true},
         {"faults", QJsonObject{{"DELETE /API/Clockings",
                                 QJsonObject{{"noopClear", true}, {"hidesUntilPoll", true}}}}}}));
    for (int day = 0; day <= 49; ++day) {
        EXPECT_TRUE(download(true)) << day << ": " << resultText.toStdString();
        pinned.advance(std::chrono::days(1));
    }
    expectEachOnce(exported(), 6);
}

// This computer's clock reads 47 days, or a year, ahead for the one download whose listing
// leaves g5 and g6 out, and right again for the next, which lists them: each is exported once.
TEST_F(R7DownloadTest, AClockAheadForTheDownloadThatLeftClockingsOutForgetsNone) {
    for (const int ahead : {47, 365}) {
        SCOPED_TRACE(ahead);
        ASSERT_NO_FATAL_FAILURE(startClock(
            {{"generate", 6},
             {"leaveOut", listingsHidingTwo(1)},
             {"leftOutUncounted", true},
             {"faults",
              QJsonObject{{"DELETE /API/Clockings",
                           QJsonObject{{"noopClear", true}, {"hidesUntilPoll", true}}}}}}));
        forgetEarlierDownloads();
        EXPECT_TRUE(download(true)) << resultText.toStdString();
        pinned.advance(std::chrono::days(ahead));
        EXPECT_TRUE(download(true)) << resultText.toStdString();
        pinned.advance(std::chrono::days(1 - ahead));
        EXPECT_TRUE(download(true)) << resultText.toStdString();
        expectEachOnce(exported(), 6);
    }
}

} // namespace
