// A cloud service that confirms every acknowledgement and keeps listing the clockings it
// confirmed: no download says it was cleared, and each clocking reaches payroll once.
#include "cloud_clocking_fixture.h"
#include "device_common/clocking_download.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// Command 7 reads the list once, so only the next download can see what the service kept;
// command 24 asks again after each acknowledged page and sees it at once.
TEST_F(CloudClockingTransfer, AServiceKeepingWhatItAcknowledgedIsNeverSaidCleared) {
    const struct {
        const char* name;
        QString scenario;
        QString connection;
        QString apiMode;
        kl::model::CommandCode command;
        int firstRunThatCanTell;
    } cases[] = {
        {"command 7, version 2", uR"({"generateTimeStamps": 100, "ignoreAcks": true})"_s,
         u"Tempovant Cloud APIv2"_s, u"2"_s, Command::DownloadWithClear, 2},
        {"command 7, version 1", uR"({"generateV1TimeStamps": 100, "ignoreAcks": true})"_s,
         u"Tempovant Cloud APIv1(Pull)"_s, u"0"_s, Command::DownloadWithClear, 2},
        {"command 24", uR"({"generateTimeStamps": 100, "ignoreAcks": true})"_s,
         u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        CloudSim caseSim;
        runAgainst(caseSim, c.scenario, c.connection, c.apiMode, c.command);
        for (int runNumber = 1; runNumber <= 3; ++runNumber) {
            SCOPED_TRACE(runNumber);
            if (runNumber > 1)
                run(c.command);
            expectEachLineExportedOnce(100);
            if (runNumber < c.firstRunThatCanTell)
                continue;
            EXPECT_FALSE(ran.succeeded) << result.toStdString();
            EXPECT_TRUE(result.contains(kl::device_common::KeptWhatItCleared))
                << result.toStdString();
            ASSERT_TRUE(ran.download);
            EXPECT_FALSE(ran.download->carriedOut);
            EXPECT_TRUE(ran.download->payrollFault.contains(kl::device_common::KeptWhatItCleared))
                << ran.download->payrollFault.toStdString();
        }
    }
}

} // namespace
