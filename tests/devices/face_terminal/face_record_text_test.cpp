// A face terminal's records read as the terminal wrote them: a person's id sent as a JSON number
// reaches payroll in its own digits, and a record holding what cannot be read as sent is kept
// aside while the page goes on.
#include <QJsonArray>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_record_reading.h"
#include "devices/face_terminal/face_terminal_fixture.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

TEST_F(FaceTerminalTest, APersonIdSentAsANumberKeepsItsOwnDigits) {
    constexpr qint64 March2022 = 1646453229000; // 05/03/2022 04:07:09 UTC
    const struct {
        QString json;
        QString card;
    } ids[] = {{"1e3", "1000"}, {"1.50", "1.50"}, {"-0", "-0"}};
    QJsonArray records;
    for (qint64 n = 0; n < qint64(std::size(ids)); ++n)
        records.append(QJsonObject{
            {"time", March2022 + 1000 * n}, {"personIdJson", ids[n].json}, {"attendanceId", "1"}});
    startTerminal({{"records", records}});
    FaceCall downloading = call();
    FaceDownload download;
    EXPECT_TRUE(blnUface_GetClockings(clockings, downloading, true, download))
        << downloading.resultText.toStdString();
    QStringList cards;
    for (const QString& line : clockings.exportedLines())
        cards << line.section(u',', 2, 2);
    EXPECT_EQ(cards, QStringList({ids[0].card, ids[1].card, ids[2].card}));
    EXPECT_TRUE(sim->records().isEmpty());
}

// A record holding an escape that is no character or a number no double holds goes to the reject
// file with its reason and is deleted with the rest when its time is a time; one whose time is
// no time stays on the terminal, as every such record does. Its neighbours reach payroll.
TEST_F(FaceTerminalTest, AnOddRecordIsKeptAsideAndThePageGoesOn) {
    constexpr qint64 March2022 = 1646453229000; // 05/03/2022 04:07:09 UTC
    const struct {
        QJsonValue time;
        QString personJson;
        QString reason; // empty for a record that reaches payroll
    } served[] = {
        {March2022, R"("1001")", ""},
        {March2022 + 1000, R"("7\ud800")",
         "the clocking holds a text with an escape that is no character"},
        {March2022 + 2000, "9" + QString(400, u'0'),
         "the clocking holds a number beyond a double (401 characters)"},
        {"soon", R"("\udc00")", "is not a time in milliseconds"},
        {March2022 + 3000, R"("1004")", ""},
    };
    QJsonArray records;
    for (const auto& record : served)
        records.append(QJsonObject{
            {"time", record.time}, {"personIdJson", record.personJson}, {"attendanceId", "1"}});
    startTerminal({{"records", records}});
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        FaceCall downloading = call();
        FaceDownload download;
        EXPECT_TRUE(blnUface_GetClockings(clockings, downloading, true, download))
            << downloading.resultText.toStdString();
        EXPECT_TRUE(downloading.resultText.contains("1 clocking without a usable time left"))
            << downloading.resultText.toStdString();
        EXPECT_EQ(download.untimedLeft, 1);
    }
    QStringList cards;
    for (const QString& line : clockings.exportedLines())
        cards << line.section(u',', 2, 2);
    EXPECT_EQ(cards, QStringList({"1001", "1004"}));
    const QStringList rejected =
        QString::fromUtf8(clockings.rejectedBytes()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rejected.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rejected[i].contains(served[i + 1].reason)) << rejected[i].toStdString();
    const QJsonArray left = sim->records();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]["time"], QJsonValue("soon"));
    // The terminal's check says it holds a record, odd as that record is.
    FaceCall checking = call();
    QString pending;
    EXPECT_TRUE(blnUface_CheckIfClockings(checking, pending));
    EXPECT_EQ(pending, "True");
}

// A listing that sends records read before takes them from there: each record it gives is the
// one reading its text anew gives, whether its text is one read before, the same record written
// otherwise, or another record of the same person and time.
TEST(FaceListedRecord, IsWhatReadingItsTextAnewGives) {
    const FaceZoneRules rules;
    const auto elementsOf = [](const QByteArray& json) {
        return platform::json::JsonReader::parse(json).value_or(platform::json::JsonReader());
    };
    const platform::json::JsonReader before =
        elementsOf(R"([{"time":1646453229000,"personId":"7","attendance":{"attendanceId":"1"}},)"
                   R"({"time":1646453230000,"personId":"8","attendance":{"attendanceId":"2"}}])");
    FaceRecordsRead readBefore;
    for (qsizetype i = 0; i < before.arraySize(); ++i) {
        UfaceClockingRecord record;
        readFaceRecord(rules, before.objectAt(i), record);
        readBefore.insert(record.Json, record);
    }
    const platform::json::JsonReader again =
        elementsOf(R"([{"time":1646453229000,"personId":"7","attendance":{"attendanceId":"1"}},)"
                   R"({ "personId":"8", "attendance":{"attendanceId":"2"}, "time":1646453230000 },)"
                   R"({"time":1646453229000,"personId":"7","attendance":{"attendanceId":"2"}},)"
                   R"({"time":"soon","personId":"9"},)"
                   R"(5])");
    for (qsizetype i = 0; i < again.arraySize(); ++i) {
        SCOPED_TRACE(i);
        UfaceClockingRecord read;
        readFaceRecord(rules, again.objectAt(i), read);
        const UfaceClockingRecord listed = listedFaceRecord(rules, again.objectAt(i), &readBefore);
        EXPECT_EQ(listed.Identity, read.Identity);
        EXPECT_EQ(listed.TimeMs, read.TimeMs);
        EXPECT_EQ(listed.TimeFault, read.TimeFault);
        EXPECT_EQ(listed.LocalTime, read.LocalTime);
        EXPECT_EQ(listed.Direction, read.Direction);
        EXPECT_EQ(listed.PersonId, read.PersonId);
        EXPECT_EQ(listed.Json, read.Json);
    }
}

} // namespace
} // namespace kl::test
