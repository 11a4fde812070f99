// An R7 clock whose DELETE of a saved page is refused, goes unanswered or is answered and not
// carried out: the run says where the page's clockings are, and the next run writes none of them
// twice.

#include "device_common/download_verdict.h"
#include "devices/r7/r7_download_fixture.h"

namespace kl::test {
namespace {

// However a clear goes wrong, the page stays saved, the run says where its clockings are, and
// the download after it writes no clocking twice: it clears again what the clock still holds. A
// clear that fails ends the download at page 1; one answered and not carried out leaves page 1 at
// the head of the list, and the download reads on to page 2.
TEST_F(R7DownloadTest, AClearingNotDoneEndsTheDownloadAndTheRerunWritesNothingTwice) {
    struct Case {
        const char* name;
        QJsonObject fault;
        QString resultText;
        qsizetype saved = 50;
    };
    // Each says why, in the words of the clock's other requests.
    const QString failed = "Failed to clear! ";
    const QList<Case> cases{
        {"refused",
         {{"status", 500}, {"empty", true}},
         failed + "The clock's server failed: status 500 Internal Server Error"},
        {"dropped", {{"drop", true}}, failed},
        {"carried out, its answer lost", {{"dropAnswer", true}}, failed},
        {"answered 200 but kept", {{"noopClear", true}}, device_common::KeptWhatItCleared, 70}};
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        c.fault["times"] = 1;
        ASSERT_NO_FATAL_FAILURE(startClock(
            {{"generate", 70}, {"faults", QJsonObject{{"DELETE /API/Clockings", c.fault}}}}));
        forgetEarlierDownloads();
        EXPECT_FALSE(download(true));
        EXPECT_TRUE(resultText.startsWith(c.resultText)) << resultText.toStdString();
        // Where the page saved is, once: on the clock, for the next download to leave out as
        // saved before. A clock that kept what it acknowledged says so in its own words.
        EXPECT_EQ(resultText.count(device_common::SavedStayOnClock), c.saved == 50 ? 1 : 0)
            << resultText.toStdString();
        EXPECT_EQ(resultText.endsWith("; " + device_common::SavedStayOnClock), c.saved == 50);
        expectEachOnce(exported(), c.saved);

        EXPECT_TRUE(download(true)) << resultText.toStdString();
        expectEachOnce(exported(), 70);
        EXPECT_EQ(clockingsLeft(), 0);
    }
}

} // namespace
} // namespace kl::test
