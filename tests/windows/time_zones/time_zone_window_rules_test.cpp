/*
 * Checks the rules behind the time zone window: the sorted entries its lists are built from, the
 * map marker's position, the daylight saving warning, the choice of local zone and the format
 * dates are stored in.
 */
#include <gtest/gtest.h>

#include "windows/time_zones/time_zone_window_rules.h"

namespace {

using namespace kl::windows::time_zones;
using kl::model::TimeZoneRecord;

// Builds a record with only the name and offset set; the other fields keep their defaults.
TimeZoneRecord zone(const char* name, int minutes) {
    TimeZoneRecord record;
    record.ZoneName = name;
    record.UtcOffsetMinutes = qint16(minutes);
    return record;
}

TEST(TimeZoneWindowRulesTest, ListsAreSortedByTextAndCarryTablePositions) {
    // Entries are sorted by their text and each keeps its position in the input, so Hong Kong,
    // fourth in, comes first with position 3.
    const auto entries = sortedTimeZoneEntries(
        {zone("Melbourne", 600), zone("Perth", 480), zone("Darwin", 570), zone("Hong Kong", 480)});
    ASSERT_EQ(entries.size(), 4u);
    const std::pair<const char*, int> expected[] = {{"(GMT+08:00) Hong Kong", 3},
                                                    {"(GMT+08:00) Perth", 1},
                                                    {"(GMT+09:30) Darwin", 2},
                                                    {"(GMT+10:00) Melbourne", 0}};
    for (size_t row = 0; row < entries.size(); ++row) {
        EXPECT_EQ(entries[row].text, expected[row].first);
        EXPECT_EQ(entries[row].position, expected[row].second);
    }
    // Negative offsets show a minus sign, so -210 minutes reads -03:30, and zero shows as +00:00.
    EXPECT_EQ(sortedTimeZoneEntries({zone("Newfoundland", -210)})[0].text,
              "(GMT-03:30) Newfoundland");
    EXPECT_EQ(sortedTimeZoneEntries({zone("London", 0)})[0].text, "(GMT+00:00) London");
}

TEST(TimeZoneWindowRulesTest, MarkerStandsAtTheOffsetOnTheMap) {
    // The rows fit half the width plus minutes times width / 1440, rounded: 570 gives 2685 +
    // 2125.6, so 4811.
    const std::pair<int, int> rows[] = {{0, 2685}, {570, 4811}, {-300, 1566}, {780, 5594}};
    for (const auto& [minutes, position] : rows)
        EXPECT_EQ(markerPosition(5370, minutes), position) << minutes;
}

TEST(TimeZoneWindowRulesTest, DateWarnings) {
    const QDateTime now(QDate(2026, 12, 11), QTime(9, 30));
    struct Row {
        bool daylight;
        QDate start;
        QDate end;
        bool picture;
        const char* text;
    };
    // In order: start after end; a future range; an end on today's date, which already needs
    // updating; an end in the past; and no daylight saving, where the dates are not judged.
    const Row rows[] = {
        {true, QDate(2027, 4, 1), QDate(2027, 3, 1), true, "Start date is after end date!"},
        {true, QDate(2027, 1, 5), QDate(2027, 1, 5), false, ""},
        {true, QDate(2026, 10, 1), QDate(2026, 12, 11), true,
         "Start and end dates need to be updated!"},
        {true, QDate(2026, 10, 1), QDate(2026, 12, 1), true,
         "Start and end dates need to be updated!"},
        {false, QDate(2027, 4, 1), QDate(2020, 3, 1), false, ""},
    };
    for (const Row& row : rows) {
        const DaylightWarning warning = daylightWarning(row.daylight, row.start, row.end, now);
        EXPECT_EQ(warning.picture, row.picture) << row.text;
        EXPECT_EQ(warning.text, row.text);
    }
}

TEST(TimeZoneWindowRulesTest, LocalZoneAndStoredDates) {
    EXPECT_EQ(localZonePosition("2", 4), 2);
    EXPECT_EQ(localZonePosition("9", 4), 0) << "a zone that is not listed falls back to the first";
    EXPECT_EQ(localZonePosition("x", 4), 0);
    // With no profiles there is no first one to fall back to, so the answer is -1.
    EXPECT_EQ(localZonePosition("0", 0), -1);
    // Stored dates are day-month-year, with a two-digit day and an English month abbreviation.
    EXPECT_EQ(storedSeasonDate(QDate(2026, 10, 5)), "05-Oct-2026");
}

} // namespace
