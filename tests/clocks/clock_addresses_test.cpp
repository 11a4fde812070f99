/*
 * Checks two helpers over the clock table: the lowest clock number still free at a site, and
 * finding another clock that shares a site and clock number. Records are built with clockAt.
 * Numbers compare by value, so "01" and "001" match "1". An index passed in names the clock to
 * leave out, or the clock that is shown.
 */
#include <gtest/gtest.h>

#include "clocks/clock_addresses.h"

namespace {

using kl::model::ClockRecord;

ClockRecord clockAt(const QString& site, const QString& number, const QString& name = {}) {
    ClockRecord clock;
    clock.SiteNumber = site;
    clock.ClockNumber = number;
    clock.ClockName = name;
    return clock;
}

TEST(FreeClockNumber, IsTheLowestNumberOfTheSiteNoOtherClockUses) {
    const struct {
        const char* name;
        std::vector<ClockRecord> clocks;
        // Index of the clock to ignore; 9 lies past every table here, so nothing is ignored.
        size_t except;
        const char* expected;
    } cases[] = {
        {"EmptyTable", {}, 0, "1"},
        {"AfterOne", {clockAt("1", "1")}, 9, "2"},
        {"FillsAGap", {clockAt("1", "1"), clockAt("1", "3")}, 9, "2"},
        {"OtherSitesDoNotCount", {clockAt("2", "1"), clockAt("2", "2")}, 9, "1"},
        {"NumbersCompareByValue", {clockAt("01", "001")}, 9, "2"},
        {"TheClockItselfDoesNotCount", {clockAt("1", "1"), clockAt("1", "2")}, 1, "2"},
        {"TextThatIsNoNumberTakesNone", {clockAt("1", "x")}, 9, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kl::clocks::freeClockNumber(c.clocks, "1", c.except), c.expected);
    }
}

// For the shown clock at index 3 (01.1) the partner is Front at 1.1. With -1, the first shared
// address in table order, 1.2, is reported with its first name, Gate. No match or an empty table
// gives no result.
TEST(SharedAddress, NamesThePartnerOfTheShownClockFirst) {
    const std::vector<ClockRecord> clocks = {clockAt("1", "2", "Gate"), clockAt("1", "2", "Yard"),
                                             clockAt("1", "1", "Front"),
                                             clockAt("01", "1", "Back")};
    const auto forBack = kl::clocks::sharedAddress(clocks, 3);
    ASSERT_TRUE(forBack);
    EXPECT_EQ(forBack->address, "1.1");
    EXPECT_EQ(forBack->otherName, "Front");
    const auto forFront = kl::clocks::sharedAddress(clocks, 2);
    ASSERT_TRUE(forFront);
    EXPECT_EQ(forFront->otherName, "Back");
    const auto noneShown = kl::clocks::sharedAddress(clocks, -1);
    ASSERT_TRUE(noneShown);
    EXPECT_EQ(noneShown->address, "1.2");
    EXPECT_EQ(noneShown->otherName, "Gate");

    EXPECT_FALSE(kl::clocks::sharedAddress({clockAt("1", "1"), clockAt("2", "1")}, 0));
    EXPECT_FALSE(kl::clocks::sharedAddress({}, -1));
}

} // namespace
