// The page download's clockings that cannot reach payroll as served: each kept aside in the
// reject file with its reason while the page goes on, and an answer that is no list of
// clockings said as such.
#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// A card holding a comma and a line break would shift the fields or start a clocking of its
// own: the export refuses the line and keeps it in the reject file, and it is acknowledged.
// Notes holding a comma and a quote do no harm to a TXT slot with notes off, which never
// writes them: that clocking is exported.
TEST_F(CloudClockingTransfer, AClockingWithSeparatorsInAFieldGoesToTheRejectFile) {
    ASSERT_TRUE(startSim(
        R"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        R"( "Time": "08:00:00", "Employee": {"EmployeeCardNumber": "7,0001.0002\r\n"}},)"
        R"( {"TimeStampID": "B", "Direction": "O", "Date": "2025-01-14", "Time": "09:00:00",)"
        R"( "Employee": {"EmployeeCardNumber": "8"}, "Notes": "late, \"bus\""}]})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud));
    EXPECT_EQ(exportedLines(), QStringList{u"0001.0002,O,8,14/01/2025,09:00:00,,,,,,"_s});
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 1) << rejected.toStdString();
    EXPECT_TRUE(rejected.contains(u"0001.0002,I,7[1A]0001.0002[1A][1A],14/01/2025"_s))
        << rejected.toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);
}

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

// An element of the list that is no clocking object has no name to acknowledge it by, so the
// service lists it again and again: it goes to the reject file once, the clocking beside it
// reaches payroll, and every run ends where the service lists nothing else, saying it stays.
TEST_F(CloudClockingTransfer, AnElementThatIsNoClockingIsKeptAsideAndStaysAtTheService) {
    const QString stamp = uR"({\"TimeStampID\": \"A\", \"Direction\": \"I\", )"
                          uR"(\"Date\": \"2025-01-14\", \"Time\": \"08:00:00\", )"
                          uR"(\"Employee\": {\"EmployeeCardNumber\": \"7\"}})"_s;
    ASSERT_TRUE(startSim(
        uR"({"timeStamps": [{"TimeStampID": "A", "Direction": "I", "Date": "2025-01-14",)"
        uR"( "Time": "08:00:00"}], "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps",)"
        uR"( "method": "GET", "times": 1, "status": 200, "body": "[%1, 7]"},)"
        uR"( {"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "GET", "status": 200,)"
        uR"( "body": "[7]"}]})"_s.arg(stamp)
            .toUtf8()));
    const QString stays =
        u"1 clocking(s) the cloud lists without a TimeStampID stay at the cloud: they cannot be "
        u"acknowledged"_s;
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 2 timestamps, "_s + stays + u", Download completed"_s);
    EXPECT_EQ(exportedLines(), QStringList{u"0001.0002,I,7,14/01/2025,08:00:00,,,,,,"_s});
    EXPECT_EQ(unprocessedOnSim(), 0);
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_EQ(result, u"Block 1 with 1 timestamps, "_s + stays + u", Download completed"_s);
    EXPECT_EQ(exportedLines().size(), 1);
    const QString rejected = QString::fromLatin1(dataFile(u"Rejected_Transactions.txt"_s));
    EXPECT_EQ(rejected.count(u"\r\n"_s), 1) << rejected.toStdString();
    EXPECT_TRUE(rejected.endsWith(u" - no clocking object - 7\r\n"_s)) << rejected.toStdString();
    EXPECT_EQ(dataFile(u"TransactionsFromCloud.txt"_s).count("\r\n"), 2);
}

} // namespace
