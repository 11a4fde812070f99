/*
 * Tests daylightSavingPayload, which writes "dd/MM hh:mm hh:mm" for a zone's next change of clock
 * time and returns false when a season day is not a date. It also tests isSeasonChangeDay, which
 * is true only on the season's first or last day.
 */
#include <gtest/gtest.h>

#include "legacy/link/daylight_saving_request.h"

using kl::legacy::link::daylightSavingPayload;
using kl::legacy::link::isSeasonChangeDay;
using kl::model::TimeZoneRecord;

namespace {

TimeZoneRecord zone(bool daylightSaving, const QString& start, const QString& end) {
    TimeZoneRecord record;
    record.HasDaylightSaving = daylightSaving;
    record.DstStart = start;
    record.DstEnd = end;
    return record;
}

// This zone observes a season from 06-Oct-2024 to 06-Apr-2025.
const TimeZoneRecord Melbourne = zone(true, "06-Oct-2024", "06-Apr-2025");

QDateTime at(int year, int month, int day, int hour = 9) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Before the season (20 Sep 2024) the next change is its start, 06/10, with 02:00 becoming 03:00.
// Inside it (1 Dec 2024) the next change is its end, 06/04, with 03:00 becoming 02:00.
TEST(DaylightSavingRequest, NextChangeOfAZoneWithDaylightSaving) {
    QString payload;
    ASSERT_TRUE(daylightSavingPayload(&Melbourne, at(2024, 9, 20), payload));
    EXPECT_EQ(payload, "06/10 02:00 03:00");
    ASSERT_TRUE(daylightSavingPayload(&Melbourne, at(2024, 12, 1), payload));
    EXPECT_EQ(payload, "06/04 03:00 02:00");
}

// A zone with no season, or no zone at all, sends today's date with 01:00 on both sides, meaning
// no change.
TEST(DaylightSavingRequest, NoDaylightSavingOrNoZoneSendsTodayWithoutChange) {
    QString payload;
    const TimeZoneRecord brisbane = zone(false, "06-Oct-2024", "06-Apr-2025");
    ASSERT_TRUE(daylightSavingPayload(&brisbane, at(2024, 3, 5), payload));
    EXPECT_EQ(payload, "05/03 01:00 01:00");
    ASSERT_TRUE(daylightSavingPayload(nullptr, at(2024, 11, 30), payload));
    EXPECT_EQ(payload, "30/11 01:00 01:00");
}

TEST(DaylightSavingRequest, SeasonDayThatIsNoDateFails) {
    QString payload;
    const TimeZoneRecord broken = zone(true, "sometime", "06-Apr-2025");
    EXPECT_FALSE(daylightSavingPayload(&broken, at(2024, 9, 20), payload));
}

TEST(DaylightSavingRequest, ChangeDaysAreTheFirstAndLastDayOfTheSeason) {
    EXPECT_TRUE(isSeasonChangeDay(Melbourne, QDate(2024, 10, 6)));
    EXPECT_TRUE(isSeasonChangeDay(Melbourne, QDate(2025, 4, 6)));
    EXPECT_FALSE(isSeasonChangeDay(Melbourne, QDate(2024, 10, 7)));
    // A start that is no date gives false for every day rather than failing loudly.
    EXPECT_FALSE(isSeasonChangeDay(zone(true, "junk", ""), QDate(2024, 10, 6)));
}

} // namespace
