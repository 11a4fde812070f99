#include <iostream>

#include <gtest/gtest.h>

#include "cloud/cloud_clocking_messages.h"
#include "export/clocking_line.h"
#include "support/peak_memory.h"

using namespace Qt::StringLiterals;

namespace {

using kl::cloud::CloudApiVersion;
using kl::cloud::CloudClockings;
using kl::model::TransactionRecord;

struct V2Read {
    bool complete = false;
    qint32 count = -1;
    QString lines;
    CloudClockings table;
};

V2Read readV2(const QString& reply, const QString& servedClock = u"0003.0012"_s) {
    V2Read read;
    read.complete = kl::cloud::subDeconstructCloudAPIV2Clockings(
        reply.toUtf8(), servedClock, read.table, read.count, read.lines);
    return read;
}

TEST(CloudClockingMessages, AVersion2TimestampBecomesATwelveFieldLine) {
    const V2Read read = readV2(
        uR"([{"TimeStampID":"T1","Direction":"I","Date":"2024-03-05T00:00:00","Time":"08:30:00",
        "Employee":{"EmployeeCardNumber":"123","EmployeeGUID":"G"},
        "JobCostings":[{"JobID":"11","JobName":"A","JobNumber":"J1","JobActivityLevel":"2"},
                       {"JobID":"12","JobName":"B","JobNumber":"J2","JobActivityLevel":3}],
        "Notes":"a,b\r\nc","GPSLocation":"-1 -1","LastModifiedUTC":"2024-03-05T08:31:00Z"}])"_s);
    ASSERT_TRUE(read.complete);
    EXPECT_EQ(read.count, 1);
    EXPECT_EQ(read.lines, u"0003.0012,I,123,05/03/2024,08:30:00,J1,J2,,,,,ab c\r\n"_s);
    const TransactionRecord& record = read.table.at(0);
    EXPECT_EQ(record.JobCostingCount, 2);
    EXPECT_EQ(record.JobCosting[1].JobId, u"12"_s);
    EXPECT_EQ(record.JobCosting[1].ActivityLevel, 3);
    EXPECT_EQ(record.EmployeeGUID, u"G"_s);
    EXPECT_EQ(record.GPSLocation, u""_s);
    EXPECT_EQ(record.LastModifiedUTC, u"2024-03-05T08:31:00Z"_s);
}

TEST(CloudClockingMessages, Version2RepliesThatAreNotReadWholeGiveNoCount) {
    EXPECT_TRUE(readV2(u"[]"_s).complete);
    EXPECT_EQ(readV2(u"[]"_s).count, 0);
    const struct {
        const char* reply;
        int tableSize;
    } cases[] = {
        {"not json", 0},
        {R"({"TimeStampID":"T1"})", 0},
        // A timestamp that cannot be read whole keeps its record, and the reading goes on.
        {R"([{"TimeStampID":"T1"},7,{"TimeStampID":"T2"}])", 3},
        {R"([{"TimeStampID":"T1"},{"JobCostings":[{"JobNumber":"J"}]},{"TimeStampID":"T3"}])", 3},
        {R"([{"TimeStampID":"T1"},{"JobCostings":[{"JobActivityLevel":"x"}]}])", 2},
        {R"([{"JobCostings":[{},{},{},{},{},{},{},{},{},{},{},{}]}])", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const V2Read read = readV2(QString::fromUtf8(c.reply));
        EXPECT_FALSE(read.complete);
        EXPECT_EQ(read.count, 0);
        EXPECT_EQ(qsizetype(read.table.size()), c.tableSize);
    }
}

// A timestamp whose job costings cannot be read whole, or an element that is no object, is kept
// with its line, as far as it was read, and with what it lacks; the page goes on to the
// timestamps after it.
TEST(CloudClockingMessages, APageKeepsTheTimeStampsItCannotReadWholeWithTheirReasons) {
    kl::cloud::TimeStampPage page;
    ASSERT_TRUE(kl::cloud::readTimeStampPage(
        R"([{"TimeStampID":"A","Direction":"I","JobCostings":[{}]},
        {"TimeStampID":"B","JobCostings":[{"JobNumber":"5","JobActivityLevel":1},
                                          {"JobID":"6","JobActivityLevel":"high"}]},
        {"TimeStampID":"C","JobCostings":[{},{},{},{},{},{},{},{},{},{},{},{}]},
        {"TimeStampID":"D","JobCostings":["x",{"JobNumber":"9","JobActivityLevel":"2"}]},
        ["E"]])",
        u"0003.0012"_s, page));
    ASSERT_EQ(page.size(), 5u);
    EXPECT_EQ(page[0].unread,
              u"job costing 1 has no JobID, JobName, JobNumber, JobActivityLevel"_s);
    EXPECT_EQ(page[0].line, "0003.0012,I,,,,,,,,,,");
    EXPECT_EQ(page[1].unread, u"job costing 2 has a JobActivityLevel that is no whole number"_s);
    EXPECT_EQ(page[1].line, "0003.0012,,,,,5,,,,,,");
    EXPECT_EQ(page[2].unread, u"12 job costings, more than the 11 a clocking holds"_s);
    EXPECT_EQ(page[3].unread, QString());
    EXPECT_EQ(page[3].timeStampId, "D");
    EXPECT_EQ(page[4].unread, u"no clocking object"_s);
    EXPECT_EQ(page[4].timeStampId, QByteArray());
    EXPECT_EQ(page[4].line, R"(["E"])");
    EXPECT_EQ(page[4].copyLine, QByteArray());
}

// A value that would add a field or a line never shifts the line: the notes lose commas and
// line-break pairs, any other field keeps a control character in place of the separator, which
// every export destination refuses.
TEST(CloudClockingMessages, SeparatorsInsideValuesNeverMakeAClockingOfAnotherShape) {
    const V2Read read =
        readV2(uR"([{"ExternalID":"0001.0002","Direction":"I","Date":"2024-03-05","Time":"08:30:00",
        "Employee":{"EmployeeCardNumber":"1,2\r\n0001.0002"},"Notes":"x\ry"}])"_s);
    ASSERT_TRUE(read.complete);
    const QStringList lines = read.lines.split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].split(u',').size(), 12);
    EXPECT_EQ(lines[0].split(u',')[0], u"0001.0002"_s);
    EXPECT_TRUE(lines[0].contains(QChar(kl::exporting::FieldSubstitute)));
    EXPECT_EQ(read.table.at(0).Notes, u"x\ry"_s);
}

TEST(CloudClockingMessages, Version1RepliesAreReadAsText) {
    kl::cloud::ClockingList list;
    qint32 count = 7;
    ASSERT_TRUE(kl::cloud::subDeconstructCloudClockings("", list, count));
    EXPECT_EQ(count, 7);
    ASSERT_TRUE(kl::cloud::subDeconstructCloudClockings(
        R"([{"ID":17,"cardnumber":"55","Direction":"O","Date":"2024-03-05","Time":"07:05:09",)"
        R"("Department":"D","Costing1":"C1"},{"Id":18,"Date":"soon","TimeStampID":"Té"}])",
        list, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list.at(0).id, 17);
    EXPECT_EQ(list.at(0).line, "0001.0001,O,55,05/03/2024,07:05:09,D,C1,,,,");
    EXPECT_EQ(list.at(1).line, "0001.0001,,,,,,,,,,");
    EXPECT_EQ(kl::cloud::acknowledgementKey(list.at(1), CloudApiVersion::V2), u"T\u00e9"_s);
    EXPECT_EQ(kl::cloud::subConstructCloudClockingsUpdateBody(list, {0, 1}, CloudApiVersion::V1),
              R"([{"Id":17,"IsProcessed":1},{"Id":18,"IsProcessed":1}])");
    EXPECT_EQ(kl::cloud::subConstructCloudClockingsUpdateBody(list, {1}, CloudApiVersion::V1),
              R"([{"Id":18,"IsProcessed":1}])");
    EXPECT_EQ(kl::cloud::subConstructCloudClockingsUpdateBody({}, {}, CloudApiVersion::V2), "[]");

    // A clocking past the most asked for ends the reading; the count is not set.
    count = 7;
    EXPECT_FALSE(
        kl::cloud::subDeconstructCloudClockings(R"([{"Id":1},{"Id":2},{"Id":3}])", list, count, 1));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(list.size(), 2u);
}

// An "Id" names a clocking only as a whole number, as many digits as the service writes: a
// text or a fraction leaves the clocking without a name, its text kept, and the clockings after
// it are read.
TEST(CloudClockingMessages, AVersion1IdNamesAClockingOnlyAsAWholeNumber) {
    const struct {
        const char* id;
        qint64 named;
        QByteArray oddId;
    } cases[] = {
        {"17", 17, {}},
        {"\"17\"", 17, {}},
        {"3000000000", 3'000'000'000, {}},
        {"-9223372036854775807", -9'223'372'036'854'775'807, {}},
        {"1e3", 1000, {}},
        {"7.0", 7, {}},
        {"7.5", 0, "7.5"},
        {"\"A7\"", 0, "A7"},
        {"99999999999999999999", 0, "99999999999999999999"},
        {"\"\"", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        kl::cloud::ClockingList list;
        qint32 count = 0;
        const QByteArray reply =
            QByteArray(R"([{"Id":)") + c.id + R"(,"CardNumber":"5"},{"Id":9}])";
        ASSERT_TRUE(kl::cloud::subDeconstructCloudClockings(reply, list, count));
        ASSERT_EQ(count, 2);
        EXPECT_EQ(list.at(0).id, c.named);
        EXPECT_EQ(list.at(0).oddId, c.oddId);
        EXPECT_EQ(list.at(1).id, 9);
        const std::vector<qsizetype> named =
            kl::cloud::acknowledgedNames(list, 2, CloudApiVersion::V1);
        EXPECT_EQ(named.size(), c.named == 0 ? 1u : 2u);
    }
}

// Of the clockings listed under one name, the first line is the clocking and every other line
// is kept aside, each line counted once; a clocking without a name is no other's.
TEST(CloudClockingMessages, OtherContentsUnderANameOfAListAreFoundInListOrder) {
    const kl::cloud::ClockingList list{{5, {}, "c"}, {3, {}, "a"}, {5, {}, "b"}, {5, {}, "c"},
                                       {5, {}, "b"}, {0, {}, "x"}, {0, {}, "y"}, {3, {}, "a"}};
    qsizetype contents = -1;
    const std::vector<bool> other =
        kl::cloud::otherContentsUnderOneName(list, CloudApiVersion::V1, contents);
    EXPECT_EQ(other, (std::vector<bool>{false, false, true, false, true, false, false, false}));
    EXPECT_EQ(contents, 1);
}

CloudClockings queueOf(const QStringList& lines) {
    CloudClockings queue;
    for (const QString& line : lines) {
        TransactionRecord record;
        record.RawLine = line;
        queue.push_back(record);
    }
    return queue;
}

TEST(CloudClockingMessages, TheUploadBodyCarriesAtMostOneHundredQueuedLines) {
    qint32 consumed = 0;
    qint32 entries = 0;
    QStringList refused;
    const QByteArray body = kl::cloud::subConstructCloudClockings(
        queueOf({u"0001.0002,I,123,05/03/2024,08:30:00,,,,,"_s}), consumed, entries, refused);
    EXPECT_EQ(body, R"([{"SerialNumber":"0001.0002","CardNumber":"123","Direction":"I",)"
                    R"("Date":"2024-03-05","Time":"08:30:00","JobActivityLevel1":"",)"
                    R"("JobActivityLevel2":"","JobActivityLevel3":"","JobActivityLevel4":"",)"
                    R"("JobActivityLevel5":"","JobActivityLevel6":"","IsProcessed":0}])");

    QStringList many(250, u"0001.0002,I,\"q\\,05/03/2024,08:30:00,D,,,,,,note"_s);
    many[3] = u"short,line"_s;
    const QByteArray first =
        kl::cloud::subConstructCloudClockings(queueOf(many), consumed, entries, refused);
    EXPECT_EQ(entries, 100);
    EXPECT_EQ(consumed, 101);
    EXPECT_EQ(refused, QStringList{u"short,line"_s});
    EXPECT_TRUE(first.contains(R"("CardNumber":"\"q\\")")) << first.toStdString();
}

TEST(CloudClockingMessages, QueuedLinesOutsideTheFormAreNotRead) {
    TransactionRecord record;
    EXPECT_TRUE(kl::cloud::subTimeStampToCloudRecord(
        u"0001.0002,I,123,05/03/2024,08:30:00,1,2,3,4,5,6,notes"_s, record));
    EXPECT_EQ(record.ExtraField[6], u"6"_s);
    for (const QString& line :
         {u"  "_s, u"0001.0002,I,123,05/03/2024,08:30:00,,,,"_s,
          u"0001.0002,I,123,05/03/2024,08:30:00,,,,,,,,"_s,
          u"0001.0002,I,123,31/02/2024,08:30:00,,,,,"_s,
          u"0001.0002,I,123,05/03/2024,08:30:00,,,,,"_s + QString(250, u'x')}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_FALSE(kl::cloud::subTimeStampToCloudRecord(line, record));
        EXPECT_EQ(record.CardId, u""_s);
    }
}

TEST(CloudClockingMessages, TheVersion2AcknowledgementTakesOneHundredFromTheFirstIndex) {
    QList<QByteArray> page;
    for (int i = 0; i < 150; ++i)
        page << "T" + QByteArray::number(i);
    qint32 entries = 0;
    const QByteArray first = kl::cloud::subConstructAPIV2CloudClockingsBody(page, 0, entries);
    EXPECT_EQ(entries, 100);
    EXPECT_TRUE(first.startsWith(R"([{"TimeStampID":"T0","IsProcessed":"True"},)"));
    const QByteArray rest = kl::cloud::subConstructAPIV2CloudClockingsBody(page, 100, entries);
    EXPECT_EQ(entries, 50);
    EXPECT_TRUE(rest.startsWith(R"([{"TimeStampID":"T100",)"));
}

// 24 MB of clockings, each repeated with its own stamp where "%1" stands.
QByteArray largeV2Page(const QByteArray& clocking, qint32& clockings) {
    constexpr qsizetype ReplyBytes = 24 * 1024 * 1024;
    QByteArray reply = "[";
    reply.reserve(ReplyBytes + clocking.size() + 16);
    for (clockings = 0; reply.size() < ReplyBytes; ++clockings) {
        if (clockings > 0)
            reply += ',';
        reply += QByteArray(clocking).replace("%1", QByteArray::number(clockings));
    }
    return reply + ']';
}

// A page as large as the service may send is read one clocking at a time: the process's peak
// rises by what the clockings read take, never by the several copies of the reply a whole
// parsed document costs (members the reader ignores among them). The peak only rises, so the
// shape that needs least comes first.
TEST(CloudClockingMessages, ALargeVersion2PageIsReadWithoutHoldingItWhole) {
    const QByteArray ignoredMember = "[" + QByteArray("1,").repeated(100'000) + "1]";
    const struct {
        const char* shape;
        QByteArray clocking;
        qint64 boundMiB;
    } cases[] = {
        {"a few clockings carrying a long member nobody reads",
         R"({"TimeStampID":"T%1","Date":"2024-03-05","Time":"08:30:00","Readings":)" +
             ignoredMember + "}",
         24},
        {"clockings as the service sends them",
         R"({"TimeStampID":"T%1","ExternalID":"0001.0002","Direction":"I",)"
         R"("Date":"2024-03-05T00:00:00","Time":"08:30:00",)"
         R"("Employee":{"EmployeeCardNumber":"123456","EmployeeGUID":"5f0c2d9e-77aa-4c1b"},)"
         R"("JobCostings":[{"JobID":"11","JobName":"Assembly","JobNumber":"J1",)"
         R"("JobActivityLevel":"2"}],"Notes":"","GPSLocation":"-1 -1",)"
         R"("LastModifiedUTC":"2024-03-05T08:31:00Z"})",
         300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        qint32 written = 0;
        const QByteArray reply = largeV2Page(c.clocking, written);
        ASSERT_TRUE(kl::test::resetPeak());
        const qint64 before = kl::test::peakMiB();
        CloudClockings table;
        qint32 count = 0;
        QString lines;
        ASSERT_TRUE(kl::cloud::subDeconstructCloudAPIV2Clockings(reply, u"0003.0012"_s, table,
                                                                 count, lines));
        const qint64 growth = kl::test::peakMiB() - before;
        EXPECT_EQ(count, written);
        EXPECT_LT(growth, c.boundMiB);
        std::cout << c.shape << ": " << written << " clockings, peak rose " << growth << " MiB\n";
    }
}

} // namespace
