// The pending record's bytes, as downloads over 48 days write it: each family's identities,
// those that hold what the file escapes or text beyond ASCII, one kept aside, one with its
// earlier identity, one served again after its clear, and the rewrite that forgets what the
// clock let go. The versions before and after read and write the same file, so a byte that
// changes here is a change of its format.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "device_common/pending_record.h"
#include "export/export_fixture.h"
#include "served_records.h"

namespace kl::device_common {
namespace {

// Each download of the story: its day from the first, what the device lists, and what it writes
// to the record: lines it adds, or the whole record when it rewrites it.
struct Download {
    int day;
    QList<SinkRecord> records;
    bool rewrites;
    QByteArray written;
};

class PendingRecordBytesTest : public test::ExportFixture {
protected:
    PendingRecordBytesTest() {
        useSlot(0, u"TXT"_s);
        platform::Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(9, 0), QTimeZone::utc()));
    }
};

// A record of day `day` that goes to the reject file.
SinkRecord keptAside(int day) {
    SinkRecord aside = servedRecord(RecordShape::R7, day, 6);
    aside.rejectReason = u"no clocking"_s;
    return aside;
}

QList<SinkRecord> firstDaysRecords() {
    SinkRecord earlier{u"7|1000"_s, u"0001.0002,I,1000,05/03/2024,09:00:00,,,,,,"_s};
    earlier.earlierIdentity = u"7|1e3"_s;
    return {servedRecord(RecordShape::Legacy, 0, 1),
            servedRecord(RecordShape::R7, 0, 2),
            servedRecord(RecordShape::Cloud, 0, 3),
            {recordIdentity({u"back\\slash"_s, u"pi|pe"_s, u"line\nfeed\rreturn"_s}),
             u"0001.0002,I,1004,05/03/2024,08:00:40,,,,,,"_s},
            {recordIdentity({u"Zo\u00eb"_s, u"caf\u00e9 \u2615"_s}),
             u"0001.0002,I,1005,05/03/2024,08:00:48,,,,,,"_s},
            keptAside(0),
            earlier};
}

TEST_F(PendingRecordBytesTest, DownloadsOverWeeksWriteTheRecordByteForByte) {
    const QList<Download> story = {
        {0, firstDaysRecords(), false,
         "\\@1709629200:held\n"
         "\\@1709629200 0001.0002,O,1001,05/03/2024,00:00:08,,,,,,\n"
         "\\@1709629200 100002|I|1002|2024-03-05T00:00:16||||\n"
         "\\@1709629200 "
         "daa66d13-0001-4003-8015-00000001daa5|O|2024-03-05T00:00:00|00:00:24|0001.0002|1003|"
         "daa66d13-0002-4003-8015-00000001daa5|||-1 -1\n"
         "\\@1709629200 back\\\\\\\\slash|pi\\\\|pe|line\\nfeed\\rreturn\n"
         "\\@1709629200 Zo\u00eb|caf\u00e9 \u2615\n"
         "\\@1709629200:aside 100006|I|1006|2024-03-05T00:00:48||||\n"
         "\\@1709629200 7|1000\n"
         "\\@1709629200 7|1e3\n"
         "\\@1709629200:cleared\n"
         "\\@1709629200:listed\n"},
        // The clock kept a record it was cleared of, and has one more.
        {1,
         {servedRecord(RecordShape::Legacy, 0, 1), servedRecord(RecordShape::R7, 1, 8)},
         false,
         "\\@1709629200:undone\n"
         "\\@1709715600:held\n"
         "\\@1709715600 110008|I|1008|2024-03-06T00:01:04||||\n"
         "\\@1709715600 0001.0002,O,1001,05/03/2024,00:00:08,,,,,,\n"
         "\\@1709715600:cleared\n"
         "\\@1709715600:listed\n"},
        {47,
         {servedRecord(RecordShape::Cloud, 47, 9), keptAside(47)},
         false,
         "\\@1713690000:held\n"
         "\\@1713690000 "
         "893d1829-0001-4bf9-83cf-00046eae207f|O|2024-04-21T00:00:00|00:01:12|0001.0002|1009|"
         "893d1829-0002-4bf9-83cf-00046eae207f|||-1 -1\n"
         "\\@1713690000:aside 570006|I|1006|2024-04-21T00:00:48||||\n"
         "\\@1713690000:cleared\n"
         "\\@1713690000:listed\n"},
        // The rewrite forgets what the clock let go more than 45 days ago, and stamps anew what
        // it shows again.
        {48,
         {servedRecord(RecordShape::Legacy, 48, 10), keptAside(47)},
         true,
         "\\@1713690000:held\n"
         "\\@1713690000 "
         "893d1829-0001-4bf9-83cf-00046eae207f|O|2024-04-21T00:00:00|00:01:12|0001.0002|1009|"
         "893d1829-0002-4bf9-83cf-00046eae207f|||-1 -1\n"
         "\\@1713776400:aside 570006|I|1006|2024-04-21T00:00:48||||\n"
         "\\@1713690000:listed\n"
         "\\@1713690000:undone\n"
         "\\@1713776400:held\n"
         "\\@1713776400 0001.0002,I,1010,22/04/2024,00:01:20,,,,,,\n"
         "\\@1713776400:cleared\n"
         "\\@1713776400:listed\n"},
    };
    int today = 0;
    QByteArray record;
    for (const Download& download : story) {
        SCOPED_TRACE(download.day);
        clock.advance(std::chrono::days(download.day - today));
        today = download.day;
        ASSERT_EQ(downloadListed(app, download.records), QString());
        record = download.rewrites ? download.written : record + download.written;
        EXPECT_EQ(folder.readFile(u"PendingClockings_1-2.txt"_s), record);
    }
}

} // namespace
} // namespace kl::device_common
