/*
 * Tests how the TIMEZONE_DETAILS section of KVDClock.ini becomes app.TimeZoneTable and is written
 * back. A missing section gives the built-in zones for the current season, while a present one
 * gives exactly its own lines. A save rewrites the section from the table and keeps the section's
 * other lines. A disabled test builds a long section for a callgrind count checking that the
 * rewrite grows linearly.
 */
#include <gtest/gtest.h>

#include "settings_fixture.h"
#include "support/callgrind_counts.h"

namespace {

class TimeZoneSection : public kl::test::SettingsFixture {
protected:
    // Returns the section from its header through the CRLF before the next '[', so a trailing
    // blank line is part of it; with no later section it runs to the file's end, and with no
    // header it is empty.
    QByteArray zoneSection() {
        const QByteArray file = folder.readFile("KVDClock.ini");
        const qsizetype start = file.indexOf("[TIMEZONE_DETAILS]\r\n");
        if (start < 0)
            return QByteArray();
        const qsizetype end = file.indexOf("\r\n[", start + 1);
        return file.mid(start, end < 0 ? -1 : end + 2 - start);
    }
};

// Up to the end of March the built-in dates are those of the season that began the October before;
// from the first of April, those of the season starting next October. The clock stays at the last
// case, so the later checks and the save see that season.
TEST_F(TimeZoneSection, NoSectionGivesTheBuiltInZonesOfTodaysSeason) {
    const struct {
        QDate today;
        const char* start;
        const char* end;
    } cases[] = {{QDate(2025, 2, 15), "05-Oct-2024", "05-Apr-2025"},
                 {QDate(2025, 3, 31), "05-Oct-2024", "05-Apr-2025"},
                 {QDate(2025, 4, 1), "05-Oct-2025", "05-Apr-2026"},
                 {QDate(2025, 4, 15), "05-Oct-2025", "05-Apr-2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        // Re-pins the clock for each case in place of the fixture's time.
        kl::platform::Clock::pin(QDateTime(c.today, QTime(8, 0)));
        loadFile("[DATA]\r\n");
        ASSERT_EQ(app.TimeZoneTable.size(), 10u);
        EXPECT_EQ(app.TimeZoneTable[0].ZoneName, "Melbourne");
        EXPECT_EQ(app.TimeZoneTable[0].DstStart, c.start);
        EXPECT_EQ(app.TimeZoneTable[0].DstEnd, c.end);
    }
    const auto& zones = app.TimeZoneTable;
    EXPECT_EQ(zones[2].ZoneName, "Adelaide");
    // Offsets are in minutes: GMT+10:00 gives 600, +08:00 gives 480, +09:30 gives 570 and +12:00
    // gives 720.
    EXPECT_EQ(zones[2].UtcOffsetMinutes, 600);
    EXPECT_FALSE(zones[3].HasDaylightSaving);
    EXPECT_EQ(zones[3].DstStart, "01-Oct-2025");
    EXPECT_EQ(zones[4].UtcOffsetMinutes, 480);
    EXPECT_EQ(zones[4].DstEnd, "29-Mar-2026");
    EXPECT_EQ(zones[6].UtcOffsetMinutes, 570);
    EXPECT_EQ(zones[8].UtcOffsetMinutes, 720);
    EXPECT_EQ(zones[8].DstStart, "28-Oct-2025");
    EXPECT_EQ(zones[9].ZoneName, "Hong Kong");

    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(detail("TIMEZONE_DETAILS", "0"), "1,GMT+10:00,Melbourne,05-Oct-2025,05-Apr-2026");
    EXPECT_EQ(detail("TIMEZONE_DETAILS", "9"), "0,GMT+08:00,Hong Kong,05-Oct-2025,05-Apr-2026");
}

// A missing zone 0 does not bring in the built-ins; the three lines fill the table in file order,
// and GMT-05:00 gives -300.
TEST_F(TimeZoneSection, SectionWithoutZoneZeroStillGivesItsOwnLines) {
    loadFile("[TIMEZONE_DETAILS]\r\n1=0,GMT-05:00,New York,01-Mar-2026,01-Nov-2026\r\n"
             "2=1,GMT+01:00,Paris,29-Mar-2026,25-Oct-2026\r\n"
             "3=0,GMT+00:00,London,29-Mar-2026,25-Oct-2026\r\n");
    ASSERT_EQ(app.TimeZoneTable.size(), 3u);
    EXPECT_EQ(app.TimeZoneTable[0].ZoneName, "New York");
    EXPECT_EQ(app.TimeZoneTable[0].UtcOffsetMinutes, -300);
    EXPECT_EQ(app.TimeZoneTable[2].ZoneName, "London");
}

TEST_F(TimeZoneSection, SaveWritesExactlyTheTableInItsOrder) {
    // Lines are taken in file order, not key order, so London comes first, and a line whose date
    // does not parse still loads, as the count of 4 shows. The save renumbers from 0, writes only
    // the three entries left and drops the comma from the name. It writes both "5-Oct-2026" and
    // "2027-04-05" in the 05-Oct-2026 form and keeps the comment and the blank line.
    loadFile(
        "[TIMEZONE_DETAILS]\r\n; zones of the site\r\n"
        "3=0,GMT+00:00,London,29-Mar-2026,25-Oct-2026\r\n"
        "0=1,GMT+10:00,Melbourne,5-Oct-2026,2027-04-05\r\n"
        "1=1,GMT+01:00,Paris,29-Mar-2026,25-Oct-2026\r\n"
        "2=0,GMT-05:00,New York,not a date,01-Nov-2026\r\n\r\n[EXTERNAL_DATABASE_DETAILS]\r\n");
    ASSERT_EQ(app.TimeZoneTable.size(), 4u);
    app.TimeZoneTable.pop_back();
    app.TimeZoneTable[1].ZoneName = "Melbourne, Victoria";
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_EQ(zoneSection(), "[TIMEZONE_DETAILS]\r\n; zones of the site\r\n"
                             "0=0,GMT+00:00,London,29-Mar-2026,25-Oct-2026\r\n"
                             "1=1,GMT+10:00,Melbourne Victoria,05-Oct-2026,05-Apr-2027\r\n"
                             "2=1,GMT+01:00,Paris,29-Mar-2026,25-Oct-2026\r\n\r\n");
    ASSERT_TRUE(load());
    ASSERT_EQ(app.TimeZoneTable.size(), 3u);
    EXPECT_EQ(app.TimeZoneTable[0].ZoneName, "London");
    EXPECT_EQ(app.TimeZoneTable[1].ZoneName, "Melbourne Victoria");
    EXPECT_EQ(app.TimeZoneTable[2].ZoneName, "Paris");
}

// Reading stops at the line with too few fields, leaving two table entries; the later line, never
// read, survives the save unchanged at the end of the section.
TEST_F(TimeZoneSection, SaveAfterABadLineKeepsTheLinesItNeverRead) {
    const QByteArray bad = "1=1,GMT+10:00\r\n";
    const QByteArray later = "2=0,GMT+08:00,Perth,26-Oct-2026,29-Mar-2027\r\n";
    loadFile("[TIMEZONE_DETAILS]\r\n0=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027\r\n" + bad +
             later);
    ASSERT_EQ(app.TimeZoneTable.size(), 2u);
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    EXPECT_TRUE(zoneSection().endsWith(later)) << zoneSection().toStdString();
    EXPECT_EQ(detail("TIMEZONE_DETAILS", "0"), "1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027");
}

// Saves the settings over a section of as many zones as KL_ZONES says: the run the next test
// counts under callgrind.
TEST_F(TimeZoneSection, DISABLED_RewritesALongSection) {
    // qEnvironmentVariableIntValue gives 0 when KL_ZONES is unset or not a number, so a bare run
    // builds an empty section; the DISABLED_ prefix keeps gtest from running it unless asked.
    const int zoneCount = qEnvironmentVariableIntValue("KL_ZONES");
    QByteArray zones = "[TIMEZONE_DETAILS]\r\n";
    for (int n = 0; n < zoneCount; ++n)
        zones += QByteArray::number(n) + "=0,GMT+01:00,Zone " + QByteArray::number(n) +
                 ",29-Mar-2026,25-Oct-2026\r\n";
    loadFile(zones);
    ASSERT_EQ(app.TimeZoneTable.size(), size_t(zoneCount));
    ASSERT_TRUE(save()) << lastFailure.toStdString();
    // The last zone's key is zoneCount - 1, so finding its line shows that the whole table was
    // written.
    const QByteArray last = QByteArray::number(zoneCount - 1);
    EXPECT_EQ(detail("TIMEZONE_DETAILS", last.constData()),
              "0,GMT+01:00,Zone " + last + ",29-Mar-2026,25-Oct-2026");
}

// A long section is rewritten in one pass, in instructions linear in its zones (a key-by-key
// clear took minutes): 4,000 zones cost about four times what 1,000 cost, not sixteen.
// Instructions, as callgrind counts them, are the same on a busy machine as on an idle one.
TEST_F(TimeZoneSection, LongSectionIsRewrittenInOnePass) {
    // Instructions are counted inside writeSettingsFile while the disabled test runs, with
    // KL_ZONES sized from 1,000.
    EXPECT_TRUE(kl::test::instructionsGrowInProportion(
        "kl::settings::writeSettingsFile(*", "TimeZoneSection.DISABLED_RewritesALongSection",
        "KL_ZONES", 1'000));
}

} // namespace
