/*
 * Tests how time zone definition lines are checked, and how a waiting TimeZoneDetails.txt is read
 * into memory and applied to the settings. A line passes only when all five of its fields are well
 * formed. A file's rows are taken in file order, whatever their keys. A list of more than 1000
 * lines is refused whole. The apply tests share the program folder and settings file of
 * UpdateFixture, so each step sees what an earlier step saved or deleted.
 */
#include <sys/stat.h>

#include "settings/ini_access.h"
#include "timezone_update/waiting_update.h"
#include "timezones/definitions_check.h"
#include "timezones/time_zone_file.h"
#include "update_fixture.h"

using kl::model::TimeZoneRecord;

namespace {

class TimeZoneFileTest : public kl::test::UpdateFixture {
protected:
    // Writes the waiting details file that definitions() makes from version "0.9" and these zone
    // lines, replacing any file that was waiting before.
    void waiting(const QByteArray& zoneLines) {
        folder.writeFile("TimeZoneDetails.txt", definitions("0.9", zoneLines));
    }
};

// Each case shows one rule of a line. The offset has two-digit hours and goes no further than
// GMT+14:00. The minutes are two digits and below 60. The daylight-saving flag is 0 or 1. The zone
// name is not empty. There are exactly five fields after the '='. The dates have a two-digit day
// and a known month abbreviation.
TEST(DefinitionLine, OnlyCleanLinesPass) {
    const struct {
        const char* line;
        bool valid;
    } cases[] = {
        {"0=1,GMT+10:00,Melbourne,05-Oct-2026,05-Apr-2027", true},
        {"7=0,GMT-09:30,Marquesas,,", true},
        {"1=0,GMT+14:00,Kiribati,,", true},
        {"1=0,GMT+14:30,Beyond,,", false},
        {"1=0,GMT+1:00,Lagos,,", false},
        {"1=0,GMT+01:60,Bad Minutes,,", false},
        {"1=2,GMT+01:00,Flag,,", false},
        {"1=,GMT+01:00,Empty Flag,,", false},
        {"1=0,GMT+01:00,,,", false},
        {"1=0,GMT+01:00,Four Fields,", false},
        {"1=0,GMT+01:00,Six,,,", false},
        {"1=1,GMT+01:00,Bad Date,5-Oct-2026,05-Apr-2027", false},
        {"1=1,GMT+01:00,Bad Date,05-Okt-2026,05-Apr-2027", false},
        {"no equals sign", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TimeZoneRecord zone;
        QString failure;
        EXPECT_EQ(kl::timezones::checkDefinitionLine(c.line, zone, failure), c.valid);
        // A failure text is set exactly when the line is refused, so a caller always has a reason
        // to report.
        EXPECT_EQ(failure.isEmpty(), c.valid);
    }
}

TEST(DefinitionLines, AThousandRowsAtMost) {
    // 1000 rows is the limit. At 1000, every row is read. At 1001, no row is read, and the failure
    // names the count.
    for (const int rows : {1000, 1001}) {
        SCOPED_TRACE(rows);
        QStringList lines;
        for (int i = 0; i < rows; ++i)
            lines << QString("%1=0,GMT+01:00,Zone %1,,").arg(i);
        std::vector<TimeZoneRecord> read;
        QString failure;
        EXPECT_EQ(kl::timezones::readDefinitionLines(lines, read, failure), rows == 1000);
        EXPECT_EQ(read.size(), rows == 1000 ? 1000u : 0u);
        if (rows > 1000) {
            EXPECT_EQ(failure, "[TIMEZONE_DETAILS] holds 1001 lines, more than 1000");
        }
    }
}

TEST_F(TimeZoneFileTest, TheDetailsFileGivesItsLinesInFileOrder) {
    const struct {
        QByteArray lines;
        QStringList names;
    } cases[] = {
        {"0=0,GMT+01:00,A,,\r\n1=0,GMT+02:00,B,,\r\n5=0,GMT+03:00,C,,\r\n", {"A", "B", "C"}},
        {"3=0,GMT+01:00,D,,\r\n0=0,GMT+02:00,E,,\r\n1=0,GMT+03:00,F,,\r\n", {"D", "E", "F"}},
    };
    // Each file replaces the zones of the one before it. Keys 3, 0 and 1 still give D, E, F, so a
    // row's key does not decide its place.
    for (const auto& c : cases) {
        waiting(c.lines);
        EXPECT_TRUE(kl::timezones::blnReadInUpdatedTimezoneInfo(app));
        EXPECT_EQ(zoneNames(), c.names);
    }
    // The section text ends each of its lines with a NUL, as the settings reads give it.
    EXPECT_TRUE(kl::timezones::strGetTimezoneDetailIniFileSection(app, "DETAILS")
                    .startsWith(QString("Version=0.9") + QChar(0)));
    // A key the section lacks gives empty text, not a failure.
    EXPECT_EQ(kl::timezones::strGetTimeZoneFileDetail(app, "DETAILS", "Missing"), "");

    // A file without a zone section still reads as true and leaves the zones from before.
    folder.writeFile("TimeZoneDetails.txt", "[DETAILS]\r\nVersion=0.9\r\n");
    EXPECT_TRUE(kl::timezones::blnReadInUpdatedTimezoneInfo(app));
    EXPECT_EQ(zoneNames(), QStringList({"D", "E", "F"}));

    // A bad second line refuses the whole file. The failure counts lines from 1, and the zones
    // stay D, E, F instead of taking G.
    waiting("0=0,GMT+01:00,G,,\r\n1=0,GMT+1:00,H,,\r\n");
    QString failure;
    EXPECT_FALSE(kl::timezones::blnReadInUpdatedTimezoneInfo(app, &failure));
    EXPECT_TRUE(failure.startsWith("line 2 of [TIMEZONE_DETAILS]"));
    EXPECT_EQ(zoneNames(), QStringList({"D", "E", "F"}));
}

TEST_F(TimeZoneFileTest, AWaitingFileIsAppliedSavedAndDeletedOnce) {
    using kl::timezone_update::WaitingUpdateSave;
    // With no waiting file there is nothing to apply, so the apply gives false.
    EXPECT_FALSE(
        kl::timezone_update::subApplyWaitingTimeZoneUpdate(app, WaitingUpdateSave::WriteOnly));

    const auto applied = [this](WaitingUpdateSave save) {
        return kl::timezone_update::subApplyWaitingTimeZoneUpdate(app, save);
    };
    // Zones from a file that is read whole replace the section whole, even after a settings
    // read that stopped at a bad line.
    app.TimeZoneReadStoppedEarly = true;
    // Both save modes write the section and delete the waiting file.
    for (const WaitingUpdateSave save :
         {WaitingUpdateSave::WriteAndReadBack, WaitingUpdateSave::WriteOnly}) {
        waiting("0=0,GMT+01:00,Lagos,,\r\n");
        EXPECT_TRUE(applied(save));
        EXPECT_EQ(zoneNames(), QStringList({"Lagos"}));
        EXPECT_EQ(kl::settings::strGetIniFileSection(app, "TIMEZONE_DETAILS"),
                  QString("0=0,GMT+01:00,Lagos,,") + QChar(0));
        EXPECT_FALSE(kl::timezones::blnCheckTimezoneUpdateExistence());
    }

    // A bad file changes nothing and is not tried again.
    waiting("0=0,GMT+01:00,Accra,,\r\n1=9,GMT+02:00,Cairo,,\r\n");
    EXPECT_FALSE(applied(WaitingUpdateSave::WriteAndReadBack));
    EXPECT_EQ(zoneNames(), QStringList({"Lagos"}));
    EXPECT_FALSE(kl::timezones::blnCheckTimezoneUpdateExistence());
    EXPECT_TRUE(auditLog().contains("line 2 of [TIMEZONE_DETAILS], \"1=9,GMT+02:00,Cairo,,\""));

    // Zones that cannot be saved stay waiting, and memory goes back to the file's.
    waiting("0=0,GMT+02:00,Cairo,,\r\n");
    // Mode 0400 leaves KVDClock.ini unwritable for its owner, so the save fails. ASSERT is used
    // because, without the chmod, the steps after it would not test a failed save.
    ASSERT_EQ(::chmod(folder.filePath("KVDClock.ini").toLocal8Bit().constData(), 0400), 0);
    EXPECT_FALSE(applied(WaitingUpdateSave::WriteAndReadBack));
    EXPECT_EQ(zoneNames(), QStringList({"Lagos"}));
    EXPECT_TRUE(kl::timezones::blnCheckTimezoneUpdateExistence());
}

} // namespace
