// The page download's clockings that cannot reach payroll as served: each kept aside in the
// reject file with its reason while the page goes on, and an answer that is no list of
// clockings said as such.
#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// A timestamp whose job costing lacks its keys (none at all, or its level, code and name under
// other names) goes to the reject file with what it lacks; the other eight reach payroll, every
// one is acknowledged, and the next run neither fails nor writes anything again.
TEST_F(CloudClockingTransfer, ATimeStampWithAJobCostingWithoutItsKeysIsKeptAsideAndThePageGoesOn) {
    ASSERT_TRUE(startSim(
        R"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        R"( "Time": "08:00:00", "Employee": {"EmployeeCardNumber": "7"}, "JobCostings": [{}]},)"
        R"( {"TimeStampID": "B", "Direction": "O", "Date": "2025-01-14", "Time": "09:00:00",)"
        R"( "Employee": {"EmployeeCardNumber": "8"}, "JobCostings": [{"JobID": "J1",)"
        R"( "JobName": "Paint", "JobNumber": "5", "JobActivityLevel": 1},)"
        R"( {"Level": 2, "Code": "6", "Name": "Sand"}]}], "generateTimeStamps": 8})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 10 timestamps, Download completed"_s);
    expectEachLineExportedOnce(8);
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 2) << rejected.toStdString();
    EXPECT_TRUE(
        rejected.contains(u" - job costing 1 has no JobID, JobName, JobNumber, JobActivityLevel - "
                          u"0001.0002,I,7,14/01/2025,08:00:00,"_s))
        << rejected.toStdString();
    EXPECT_TRUE(
        rejected.contains(u" - job costing 2 has no JobID, JobName, JobNumber, JobActivityLevel - "
                          u"0001.0002,O,8,14/01/2025,09:00:00,5,"_s))
        << rejected.toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);

    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"No clockings to download"_s);
    expectEachLineExportedOnce(8);
}

// Only an answer that is no JSON array ends the download, in words that say so.
TEST_F(CloudClockingTransfer, AnAnswerThatIsNoListOfClockingsSaysWhatWasWrong) {
    for (const char* body : {R"([{\"TimeStampID\": \"A\")", R"({\"TimeStamps\": []})"}) {
        SCOPED_TRACE(body);
        kl::test::CloudSim caseSim;
        EXPECT_FALSE(runAgainst(
            caseSim,
            uR"({"faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "GET",)"
            uR"( "status": 200, "body": "%1"}]})"_s.arg(QString::fromUtf8(body)),
            u"Tempovant Cloud APIv2"_s, u"0"_s, Command::DownloadClockingsFromCloud));
        EXPECT_TRUE(result.contains(u"Error: the clockings from the cloud could not be read (its "
                                    u"answer is no JSON array), download terminated!"_s))
            << result.toStdString();
    }
}

} // namespace
