/*
 * Runs funcStrToDate over a table of texts. Each case gives its input, whether it should be valid,
 * and the date and time expected. Valid cases read day-first, with slashes, dashes or dots,
 * two-digit years, month names and optional 24-hour or 12-hour times. Invalid ones must yield
 * NoDate.
 */
#include <gtest/gtest.h>

#include "app/value_conversion.h"

namespace {

struct DateCase {
    const char* name;
    const char* text;
    bool valid;
    QDateTime expected;
};
// Google Test prints a failing parameter with this function, so it shows the case name instead of
// raw struct bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

// Every invalid case in the table expects this value, midnight on 1 January 1980.
const QDateTime NoDate(QDate(1980, 1, 1), QTime(0, 0));

class FuncStrToDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(FuncStrToDate, ReadsDayFirstDates) {
    const DateCase& c = GetParam();
    // Starting the flag at the opposite of the expected answer proves funcStrToDate writes it in
    // every case.
    bool valid = !c.valid;
    EXPECT_EQ(kl::app::funcStrToDate(c.text, valid), c.expected);
    EXPECT_EQ(valid, c.valid);
}

// Each case's name becomes its test name suffix, so names must stay unique and use only letters,
// digits and underscores. The table expects the two-digit years 24 and 45 to read as 2024 and
// 1945.
INSTANTIATE_TEST_SUITE_P(
    Table, FuncStrToDate,
    ::testing::Values(
        DateCase{"DayFirstSlashes", "31/12/2024", true,
                 QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        DateCase{"DayFirstNotMonthFirst", "1/2/2024", true,
                 QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
        DateCase{"BlanksAround", "  05-06-2025 ", true, QDateTime(QDate(2025, 6, 5), QTime(0, 0))},
        DateCase{"TwoDigitYearRecent", "31.12.24", true,
                 QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        DateCase{"TwoDigitYearLastCentury", "1/1/45", true,
                 QDateTime(QDate(1945, 1, 1), QTime(0, 0))},
        DateCase{"MonthAbbreviation", "31-Dec-2024", true,
                 QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        DateCase{"MonthNameAnyCase", "9 MARCH 2026", true,
                 QDateTime(QDate(2026, 3, 9), QTime(0, 0))},
        DateCase{"YearFirst", "2024-12-31", true, QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        DateCase{"WithTime", "31/12/2024 13:45:10", true,
                 QDateTime(QDate(2024, 12, 31), QTime(13, 45, 10))},
        DateCase{"WithTwelveHourTime", "31/12/2024 1:45 PM", true,
                 QDateTime(QDate(2024, 12, 31), QTime(13, 45))},
        DateCase{"NoSuchDay", "31/02/2024", false, NoDate},
        DateCase{"MixedSeparators", "31/12-2024", false, NoDate},
        DateCase{"NoSuchMonthName", "3 Foo 2024", false, NoDate},
        DateCase{"BadTime", "31/12/2024 25:00", false, NoDate},
        DateCase{"AWord", "tomorrow", false, NoDate}, DateCase{"Empty", "", false, NoDate},
        DateCase{"Blanks", "   ", false, NoDate}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
