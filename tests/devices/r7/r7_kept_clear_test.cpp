// An R7 clock that answers every DELETE and deletes nothing, clocked on between downloads: each
// download reaches the pages behind those it keeps, so every clocking reaches payroll once, and
// none says that the clock was cleared.

#include "device_common/clocking_download.h"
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
        EXPECT_EQ(downloading.resultText.toStdString(),
                  kl::device_common::KeptWhatItCleared.toStdString());
        ASSERT_TRUE(done.verdict);
        EXPECT_EQ(done.verdict->payrollFault.toStdString(),
                  kl::device_common::KeptWhatItCleared.toStdString());
        expectEachOnce(exported(), 120 + 10 * run);
    }
}

} // namespace
