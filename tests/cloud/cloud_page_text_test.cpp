// Command 24 reading the service's pages and status as the service wrote them: numbers keep
// their own digits on their way to payroll, and a member's name is the name its escapes spell.
#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// The service's status names its count with escapes, and its page gives the card and the job
// numbers as JSON numbers: the count is read, and payroll gets the card 1000 of "1e3" and the
// job numbers "1.50" and "-0" as written.
TEST_F(CloudClockingTransfer, NumbersKeepTheirOwnDigitsAndEscapedNamesAreTheirNames) {
    const QByteArray page =
        R"([{\"TimeStampID\":\"TS1\",\"Direction\":\"I\",\"Date\":\"2025-01-14\",)"
        R"(\"Time\":\"08:00:00\",\"Employee\":{\"EmployeeCardNumber\":1e3},)"
        R"(\"JobCostings\":[{\"JobID\":\"J1\",\"JobName\":\"A\",\"JobNumber\":1.50,)"
        R"(\"JobActivityLevel\":\"1\"},{\"JobID\":\"J2\",\"JobName\":\"B\",\"JobNumber\":-0,)"
        R"(\"JobActivityLevel\":\"2\"}]}])";
    ASSERT_TRUE(
        startSim(R"({"timeStamps": [{"TimeStampID": "TS1", "Direction": "I", "Date": "2025-01-14",)"
                 R"( "Time": "08:00:00"}], "statusReply": "{\"Pending\\u0043lockingRecords\": 1}",)"
                 R"( "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps", "method": "GET",)"
                 R"( "times": 1, "status": 200, "body": ")" +
                 page + R"("}]})"));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    const QStringList lines = exportedLines();
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines[0].split(u',');
    ASSERT_EQ(fields.size(), 11) << lines[0].toStdString();
    EXPECT_EQ(fields[2], u"1000"_s);
    EXPECT_EQ(fields.mid(5, 2), QStringList({u"1.50"_s, u"-0"_s})) << lines[0].toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);
}

} // namespace
