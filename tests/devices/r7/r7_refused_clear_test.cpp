// An R7 clock whose DELETE of a saved page is refused or goes unanswered: the run says where the
// page's clockings are (on the clock, for the next download to leave out as saved before), and
// the next run writes none of them twice.

#include "device_common/download_verdict.h"
#include "devices/r7/r7_download_fixture.h"

namespace {

using kl::test::R7DownloadTest;

TEST_F(R7DownloadTest, ARefusedClearSaysTheSavedClockingsStayOnTheClock) {
    const struct {
        const char* name;
        QJsonObject fault;
        QString why;
    } cases[] = {
        {"refused",
         {{"status", 500}, {"empty", true}, {"times", 1}},
         "Failed to clear! The clock's server failed: status 500 Internal Server Error; "},
        {"unanswered", {{"drop", true}, {"times", 1}}, "Failed to clear! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock(
            {{"generate", 70}, {"faults", QJsonObject{{"DELETE /API/Clockings", c.fault}}}}));
        forgetEarlierDownloads();
        EXPECT_FALSE(download(true));
        EXPECT_TRUE(resultText.startsWith(c.why)) << resultText.toStdString();
        EXPECT_TRUE(resultText.endsWith("; " + kl::device_common::SavedStayOnClock))
            << resultText.toStdString();
        EXPECT_EQ(resultText.count(kl::device_common::SavedStayOnClock), 1);

        EXPECT_TRUE(download(true)) << resultText.toStdString();
        expectEachOnce(exported(), 70);
        EXPECT_EQ(clockingsLeft(), 0);
    }
}

} // namespace
