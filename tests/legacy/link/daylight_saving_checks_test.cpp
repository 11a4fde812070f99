/*
 * Tests the two daylight-saving checks: blnIsDaylightSavingNow picks the zone from the local
 * setting, and blnIsClockDaylightSavingNow picks it from a clock record. The fixture holds ten
 * zones, and giveSeason marks one as observing the season from 02-Oct-2022 to 02-Apr-2023. A
 * PinnedClock set in each test decides what "now" is. The parameterised cases find the edges at
 * 03:00 on the first and last days. The other tests cover indexes outside the table, same-day
 * seasons, and texts that are not dates or numbers, which are logged to that day's audit file.
 */
#include <gtest/gtest.h>

#include "legacy/link/daylight_saving_checks.h"
#include "model/clock_record.h"
#include "model/time_zone_record.h"
#include "support/pinned_clock.h"
#include "support/standalone_error_reporter.h"
#include "support/temp_program_folder.h"

namespace kl::legacy::link {
namespace {

model::TimeZoneRecord zone(bool hasDaylightSaving, const QString& start, const QString& end) {
    model::TimeZoneRecord record;
    record.HasDaylightSaving = hasDaylightSaving;
    record.DstStart = start;
    record.DstEnd = end;
    return record;
}

// Ten zones without daylight saving; the clock and the local setting pick one of them.
class DaylightSavingChecks : public ::testing::Test {
protected:
    // Every zone already carries the season dates, so HasDaylightSaving alone is what sets the
    // zone made by giveSeason apart.
    DaylightSavingChecks() { zones.assign(10, zone(false, "02-Oct-2022", "02-Apr-2023")); }

    // The zone at `index` gets the season 02-Oct-2022 to 02-Apr-2023.
    void giveSeason(qsizetype index) {
        zones[size_t(index)] = zone(true, "02-Oct-2022", "02-Apr-2023");
    }
    // The local check reads settings.LocalTimeZone, a text, as a position in zones. The clock
    // check uses clock.TimeZoneIndex.
    bool localInSeason() { return blnIsDaylightSavingNow(reporting.errors, settings, zones); }
    bool clockInSeason() { return blnIsClockDaylightSavingNow(reporting.errors, zones, clock); }
    // Log files are named by day, so the pinned clock's date decides which file a failure lands
    // in.
    QByteArray auditLog(const QDate& day) const {
        return folder.readFile("Logs/General Logs/Audit_" + day.toString("yyyyMMdd") + ".log");
    }

    test::TempProgramFolder folder;
    test::StandaloneErrorReporter reporting;
    model::SettingsRecord& settings = reporting.settings;
    std::vector<model::TimeZoneRecord> zones;
    model::ClockRecord clock;
};

struct Instant {
    const char* name;
    QDateTime at;
    bool inSeason;
};

void PrintTo(const Instant& c, std::ostream* os) {
    *os << c.name;
}

class SeasonInstants : public DaylightSavingChecks,
                       public ::testing::WithParamInterface<Instant> {};

// Zone 3 is given the season and both checks are pointed at it, so the local and clock paths must
// agree on every instant.
TEST_P(SeasonInstants, LocalAndClockZonesAgreeWithTheSeason) {
    test::PinnedClock pinned(GetParam().at);
    giveSeason(3);
    settings.LocalTimeZone = "3";
    clock.TimeZoneIndex = 3;
    EXPECT_EQ(localInSeason(), GetParam().inSeason);
    EXPECT_EQ(clockInSeason(), GetParam().inSeason);
}

// The season begins strictly after 03:00:00 on its first day: 02:59:59 and 03:00:00 are out, and
// 03:00:01 is in. It ends at 03:00:00 on its last day: 02:59:59 is in, and 03:00:00 is out.
INSTANTIATE_TEST_SUITE_P(
    Season2022, SeasonInstants,
    ::testing::Values(
        Instant{"DayBeforeStartAtMidnight", QDateTime(QDate(2022, 10, 1), QTime(0, 0)), false},
        Instant{"DayBeforeStartLate", QDateTime(QDate(2022, 10, 1), QTime(23, 59, 59)), false},
        Instant{"FirstDayBeforeChange", QDateTime(QDate(2022, 10, 2), QTime(2, 59, 59)), false},
        Instant{"FirstDayAtChange", QDateTime(QDate(2022, 10, 2), QTime(3, 0, 0)), false},
        Instant{"FirstDayAfterChange", QDateTime(QDate(2022, 10, 2), QTime(3, 0, 1)), true},
        Instant{"MidSeason", QDateTime(QDate(2023, 1, 15), QTime(12, 0)), true},
        Instant{"LastDayBeforeChange", QDateTime(QDate(2023, 4, 2), QTime(2, 59, 59)), true},
        Instant{"LastDayAtChange", QDateTime(QDate(2023, 4, 2), QTime(3, 0, 0)), false},
        Instant{"DayAfterEnd", QDateTime(QDate(2023, 4, 3), QTime(1, 0)), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaylightSavingChecks, ZoneWithoutDaylightSavingIsNeverInSeason) {
    test::PinnedClock pinned(QDateTime(QDate(2023, 1, 15), QTime(12, 0)));
    settings.LocalTimeZone = "3";
    EXPECT_FALSE(localInSeason());
}

// Zone 4 has no season, and "12" lies past the ten zones. Both give false, and the empty audit log
// shows the out-of-range position is not reported.
TEST_F(DaylightSavingChecks, LocalZoneIsFoundByItsPosition) {
    test::PinnedClock pinned(QDateTime(QDate(2023, 1, 15), QTime(12, 0)));
    giveSeason(3);
    settings.LocalTimeZone = "3";
    EXPECT_TRUE(localInSeason());
    settings.LocalTimeZone = "4";
    EXPECT_FALSE(localInSeason());
    settings.LocalTimeZone = "12";
    EXPECT_FALSE(localInSeason());
    EXPECT_TRUE(auditLog(QDate(2023, 1, 15)).isEmpty());
}

TEST_F(DaylightSavingChecks, ClockZoneOutsideTheTableIsNotInSeason) {
    test::PinnedClock pinned(QDateTime(QDate(2023, 1, 15), QTime(12, 0)));
    giveSeason(9);
    // Index 10 is one past the last of the ten zones and gives false, while index 9, which holds
    // the season, gives true.
    clock.TimeZoneIndex = 10;
    EXPECT_FALSE(clockInSeason());
    clock.TimeZoneIndex = 9;
    EXPECT_TRUE(clockInSeason());
}

// With the same first and last day, 02:00 is false and 04:00 after the advance is true. The
// first-day rule of "after 03:00" wins over the last-day end.
TEST_F(DaylightSavingChecks, SameFirstAndLastDayFollowsTheFirstDayRule) {
    zones[0] = zone(true, "02-Oct-2022", "02-Oct-2022");
    settings.LocalTimeZone = "0";
    test::PinnedClock pinned(QDateTime(QDate(2022, 10, 2), QTime(2, 0)));
    EXPECT_FALSE(localInSeason());
    pinned.advance(std::chrono::hours(2));
    EXPECT_TRUE(localInSeason());
}

TEST_F(DaylightSavingChecks, TextsThatAreNotDatesOrNumbersAreReportedAndGiveFalse) {
    const QDate day(2023, 1, 15);
    test::PinnedClock pinned(QDateTime(day, QTime(12, 0)));
    // The unparseable start date is quoted in the log. "Melbourne" as the local setting is logged
    // as not a number, and the two failures give two frmComms entries.
    zones[2] = zone(true, "sometime", "02-Apr-2023");
    clock.TimeZoneIndex = 2;
    EXPECT_FALSE(clockInSeason());
    settings.LocalTimeZone = "Melbourne";
    EXPECT_FALSE(localInSeason());

    const QByteArray log = auditLog(day);
    EXPECT_TRUE(log.contains("\"sometime\"")) << log.toStdString();
    EXPECT_TRUE(log.contains("\"Melbourne\" is not a number")) << log.toStdString();
    EXPECT_EQ(log.count("frmComms"), 2) << log.toStdString();
}

} // namespace
} // namespace kl::legacy::link
