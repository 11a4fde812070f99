// Command 24 reading the service's pages as the service wrote them: a timestamp holding what
// cannot be read as sent is kept aside while the page goes on.
#include "cloud_clocking_fixture.h"

namespace {

using namespace kl::test;
namespace Command = kl::model::Command;

// A timestamp of a page as the service writes it, within a scenario's text.
QByteArray timeStamp(const QByteArray& id, const QByteArray& card, const QByteArray& notes) {
    return R"({\"TimeStampID\":\")" + id +
           R"(\",\"Direction\":\"I\",\"Date\":\"2025-01-14\",\"Time\":\"08:00:00\",)"
           R"(\"Employee\":{\"EmployeeCardNumber\":)" +
           card + R"(},\"Notes\":\")" + notes + R"(\"})";
}

class CloudPageText : public CloudClockingTransfer {
protected:
    // Starts the service holding the timestamps `ids`, its first page served as `page` says.
    bool serveOnce(const QList<QByteArray>& page, const QList<QByteArray>& ids) {
        QByteArray held;
        for (const QByteArray& id : ids)
            held += QByteArray(held.isEmpty() ? "" : ",") + R"({"TimeStampID": ")" + id +
                    R"(", "Direction": "I", "Date": "2025-01-14", "Time": "08:00:00"})";
        return startSim(R"({"timeStamps": [)" + held +
                        R"(], "faults": [{"path": "/APIv2/rest/Timesheets/TimeStamps",)"
                        R"( "method": "GET", "times": 1, "status": 200, "body": "[)" +
                        page.join(',') + R"(]"}]})");
    }
    QStringList rejectedLines() const {
        return QString::fromUtf8(dataFile(u"Rejected_Transactions.txt"_s))
            .split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
};

// A timestamp whose Notes hold an escape that is no character, and one with a number of 400
// digits, go to the reject file with their reasons; the rest of the page reaches payroll, and
// the service is told of every one by its TimeStampID, so none is served again.
TEST_F(CloudPageText, AnOddTimeStampIsKeptAsideAndThePageGoesOn) {
    ASSERT_TRUE(serveOnce(
        {timeStamp("TS1", R"(\"1001\")", ""), timeStamp("TS2", R"(\"1002\")", R"(late \\ud800)"),
         timeStamp("TS3", QByteArray(400, '9'), ""), timeStamp("TS4", R"(\"1004\")", "")},
        {"TS1", "TS2", "TS3", "TS4"}));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    const QStringList lines = exportedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].section(u',', 2, 2), u"1001"_s);
    EXPECT_EQ(lines[1].section(u',', 2, 2), u"1004"_s);
    const QStringList rejected = rejectedLines();
    ASSERT_EQ(rejected.size(), 2);
    EXPECT_TRUE(
        rejected[0].contains(u"the clocking holds a text with an escape that is no character"_s))
        << rejected[0].toStdString();
    EXPECT_TRUE(
        rejected[1].contains(u"the clocking holds a number beyond a double (400 characters)"_s))
        << rejected[1].toStdString();
    EXPECT_EQ(unprocessedOnSim(), 0);
}

// Two timestamps the service lists apart, alike but for escapes that are no character, are
// each kept in the reject file, though both read as U+FFFD.
TEST_F(CloudPageText, OddTimeStampsApartOnlyInTheirOddValuesAreEachKeptAside) {
    ASSERT_TRUE(serveOnce({timeStamp("TS1", R"(\"1001\")", R"(late \\ud800)"),
                           timeStamp("TS1", R"(\"1001\")", R"(late \\udbff)")},
                          {"TS1"}));
    EXPECT_TRUE(run(Command::DownloadClockingsFromCloud)) << result.toStdString();
    EXPECT_TRUE(exportedLines().isEmpty());
    EXPECT_EQ(rejectedLines().size(), 2);
    EXPECT_EQ(unprocessedOnSim(), 0);
}

} // namespace
