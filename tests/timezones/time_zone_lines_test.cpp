/*
 * Tests how the settings file's [TIMEZONE_DETAILS] section is read into a table of zone rows, and
 * how minutes are read from an offset text. The fixture writes the section into KVDClock.ini in a
 * temporary program folder and reads it back through the settings access. It then hands the
 * section to blnReadIniTimeZones together with a table the test may fill first, so each test sees
 * which old rows a read keeps, overwrites or drops. The clock is pinned so that audit lines land
 * in the one dated log the fixture opens.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "base/log_writer.h"
#include "settings/ini_access.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "timezones/time_zone_lines.h"

using kl::model::TimeZoneRecord;

namespace {

class TimeZoneLines : public ::testing::Test {
protected:
    // With both flags on, the report of a bad line reaches the audit log that auditLog() reads.
    TimeZoneLines() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
    }
    // Replaces the whole settings file with this section alone, so each read starts from these
    // lines only.
    bool read(const QByteArray& section) {
        folder.writeFile("KVDClock.ini", "[TIMEZONE_DETAILS]\r\n" + section);
        return kl::timezones::blnReadIniTimeZones(app, iniSection(), table, stoppedEarly);
    }
    QString iniSection() {
        return kl::settings::strGetIniFileSection(app, kl::timezones::TimeZoneSection);
    }
    // The audit log of the pinned day; empty when nothing was logged that day.
    QByteArray auditLog() const {
        QFile file(kl::base::LogWriter::dailyLogPath(kl::base::GeneralLogsFolder,
                                                     kl::base::AuditPrefix, QDate(2026, 12, 11)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every field is set, so a test can tell which fields a read overwrote and which it left as
    // they were.
    static TimeZoneRecord zone(const char* name) {
        TimeZoneRecord z;
        z.ZoneName = name;
        z.OffsetText = "GMT+01:00";
        z.UtcOffsetMinutes = 60;
        z.DstStart = "old start";
        z.DstEnd = "old end";
        return z;
    }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 30, 0))};
    kl::state::AppContext app;
    std::vector<TimeZoneRecord> table;
    bool stoppedEarly = false;
};

// An offset is GMT or UTC, a sign, two-digit hours, a colon and two-digit minutes. The sign covers
// both parts: -09:30 gives -(9*60+30) = -570.
TEST(UtcOffset, MinutesFromTheOffsetText) {
    const struct {
        const char* text;
        bool valid;
        qint16 minutes;
    } cases[] = {{"GMT+10:00", true, 600},  {"GMT+09:30", true, 570}, {"GMT-03:30", true, -210},
                 {"GMT-05:00", true, -300}, {"GMT+12:00", true, 720}, {"UTC-09:30", true, -570},
                 {"GMT+9:30", false, 0},    {"GMT+", false, 0},       {"GMT+ab:00", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        qint16 minutes = 0;
        EXPECT_EQ(kl::timezones::utcOffsetMinutes(c.text, minutes), c.valid);
        if (c.valid) {
            EXPECT_EQ(minutes, c.minutes);
        }
    }
}

// Keys 3, 0 and 5 fill rows 0, 1 and 2, so a line's position picks its row. The Perth line shows
// that an empty flag and a sixth field are taken here, and that an empty flag means no daylight
// saving.
TEST_F(TimeZoneLines, TakesTheLinesInFileOrderWhateverTheirKeys) {
    ASSERT_TRUE(read("3=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\n"
                     "0=0,GMT-09:30,Marquesas,,\r\n"
                     "5=,GMT+08:00,Perth,26-Oct-2026,29-Mar-2027,extra\r\n"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_FALSE(stoppedEarly);
    EXPECT_EQ(table[0].ZoneName, "Melbourne");
    EXPECT_TRUE(table[0].HasDaylightSaving);
    EXPECT_EQ(table[0].UtcOffsetMinutes, 600);
    EXPECT_EQ(table[0].DstStart, "05-Oct-2026");
    EXPECT_EQ(table[0].DstEnd, "05-Apr-2027");
    EXPECT_EQ(table[1].ZoneName, "Marquesas");
    EXPECT_FALSE(table[1].HasDaylightSaving);
    EXPECT_EQ(table[1].OffsetText, "GMT-09:30");
    EXPECT_EQ(table[1].UtcOffsetMinutes, -570);
    EXPECT_FALSE(table[2].HasDaylightSaving);
    EXPECT_EQ(table[2].DstEnd, "29-Mar-2027");
}

// A missing or empty section gives false and leaves the table as it was, old rows included.
TEST_F(TimeZoneLines, MissingOrEmptySectionLeavesTheTable) {
    table = {zone("kept")};
    folder.writeFile("KVDClock.ini", "[DATA]\r\nx=1\r\n");
    EXPECT_FALSE(kl::timezones::blnReadIniTimeZones(app, iniSection(), table, stoppedEarly));
    EXPECT_FALSE(read(""));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].ZoneName, "kept");
}

TEST_F(TimeZoneLines, BadLineEndsTheReadingThereAndIsReported) {
    table = {zone("a"), zone("b"), zone("c"), zone("d")};
    ASSERT_TRUE(read("0=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\n"
                     "1=1,GMT+10:00\r\n"
                     "2=0,GMT+08:00,Perth,26-Oct-2026,29-Mar-2027\r\n"));
    EXPECT_TRUE(stoppedEarly);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].ZoneName, "Melbourne");
    // The failing row is a new one: the fields read before the fault, the rest empty.
    EXPECT_TRUE(table[1].HasDaylightSaving);
    EXPECT_EQ(table[1].OffsetText, "GMT+10:00");
    EXPECT_EQ(table[1].UtcOffsetMinutes, 600);
    EXPECT_EQ(table[1].ZoneName, "");
    EXPECT_EQ(table[1].DstStart, "");
    // Streaming the log shows its text when the check fails.
    EXPECT_TRUE(auditLog().contains("blnReadIniTimeZones()")) << auditLog().toStdString();
}

// Unlike a later row, row 0 is the existing first row. The flag and offset read before the fault
// are new (08:00 gives 480), while the name and dates keep their old values.
TEST_F(TimeZoneLines, BadFirstLineKeepsTheRestOfRowZero) {
    table = {zone("a"), zone("b")};
    ASSERT_TRUE(read("0=0,GMT+08:00\r\n1=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\n"));
    EXPECT_TRUE(stoppedEarly);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_FALSE(table[0].HasDaylightSaving);
    EXPECT_EQ(table[0].UtcOffsetMinutes, 480);
    EXPECT_EQ(table[0].ZoneName, "a");
    EXPECT_EQ(table[0].DstStart, "old start");
}

// A line with no '=' gives a new row with nothing set. The second read shows that an unreadable
// flag on the only line leaves one row, and the read still gives true.
TEST_F(TimeZoneLines, NewRowOfABadLineStartsEmpty) {
    ASSERT_TRUE(read("0=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\nno equals sign\r\n"));
    EXPECT_TRUE(stoppedEarly);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].OffsetText, "");
    EXPECT_EQ(table[1].ZoneName, "");

    ASSERT_TRUE(read("0=x,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\n"));
    EXPECT_TRUE(stoppedEarly);
    ASSERT_EQ(table.size(), 1u);
}

} // namespace
