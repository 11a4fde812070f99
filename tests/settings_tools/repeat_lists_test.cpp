/*
 * Tests the repeat command lists. It covers their comma-separated stored form, the rows each list
 * offers by clock profile and integration mode, and the rules that keep a ticked command in one
 * list and let code 7 follow code 0. It also covers validation that rounds the periods and stores
 * periods, lists and flags. Index 1 matches RepeatOptions, index 2 matches RepeatEvents and index
 * 0 matches RepeatContinuousCommands.
 */
#include <gtest/gtest.h>

#include "model/settings_record.h"
#include "settings_tools/repeat_lists.h"

namespace kl::settings_tools {
namespace {

using L = RepeatList;

// Every command 0 to 25 offered.
QString fullProfile() {
    // The profile is a set of code,T entries joined by ~, which offers every code from 0 to 25.
    QStringList entries;
    for (int code = 0; code < 26; ++code)
        entries << QString::number(code) + ",T";
    return entries.join('~');
}

// Builds ticks whose rows are offered for the full profile in cloud APIv2 mode, with nothing
// ticked yet.
RepeatTicks allOffered(const QString& mode = "1") {
    RepeatTicks ticks;
    ticks.rows = offeredRepeatRows(fullProfile(), "Tempovant Cloud APIv2", mode);
    return ticks;
}

TEST(RepeatCommandList, ReadsAndWritesTheStoredForm) {
    // Non-numeric and empty items are skipped. Formatting sorts ascending, so {7, 0} writes as
    // "0,7", and an empty list writes as an empty string.
    EXPECT_EQ(parseRepeatCommandList("7,0,x,,13"), (QList<int>{7, 0, 13}));
    EXPECT_TRUE(parseRepeatCommandList("").isEmpty());
    EXPECT_EQ(formatRepeatCommandList({7, 0}), "0,7");
    EXPECT_EQ(formatRepeatCommandList({}), "");
}

TEST(RepeatRows, FollowTheProfileAndTheIntegrationMode) {
    // The mode name matches without regard to case. Row 0 offers 18 codes, and row 1 offers 18 and
    // 25 but not 22. With mode "0", row 2 drops 21 but keeps 24. Other integrations get codes 0 to
    // 17 plus 25 in row 1. An F entry is not offered, and an empty profile offers nothing.
    const auto cloud = offeredRepeatRows(fullProfile(), "tempovant cloud apiv2", "1");
    EXPECT_EQ(cloud[0].size(), 18);
    EXPECT_TRUE(cloud[1].contains(18));
    EXPECT_FALSE(cloud[1].contains(22));
    EXPECT_TRUE(cloud[1].contains(25));
    const auto desktop = offeredRepeatRows(fullProfile(), "Tempovant Cloud APIv2", "0");
    EXPECT_FALSE(desktop[2].contains(21));
    EXPECT_TRUE(desktop[2].contains(24));
    const auto other = offeredRepeatRows(fullProfile(), "-NOT USED-", "1");
    EXPECT_EQ(other[1],
              (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 25}));
    EXPECT_TRUE(offeredRepeatRows("0,F~1,T", "", "")[1] == QList<int>{1});
    EXPECT_TRUE(offeredRepeatRows("", "", "")[0].isEmpty());
}

// Code 99 is dropped because no row offers it. A code stored twice keeps the first of periodic,
// daily and continuous: 0 stays periodic and 13 stays daily, which leaves 3 alone in continuous.
TEST(RepeatTicksFromSettings, KeepsACodeStoredTwiceInOneListOnly) {
    model::SettingsRecord s;
    s.RepeatOptions = "7,0,99";
    s.RepeatEvents = "13,0";
    s.RepeatContinuousCommands = "13,3";
    const RepeatTicks ticks = repeatTicksFromSettings(allOffered().rows, s);
    EXPECT_EQ(formatRepeatCommandList(ticks.ticked[1]), "0,7");
    EXPECT_EQ(formatRepeatCommandList(ticks.ticked[2]), "13");
    EXPECT_EQ(formatRepeatCommandList(ticks.ticked[0]), "3");
}

TEST(RepeatListRules, ATickedCommandStandsInOneListOnly) {
    RepeatTicks ticks = allOffered();
    ticks.set(L::Daily, 13, true);
    ticks.set(L::Periodic, 13, true);
    // Ticking 13 in Periodic clears it from Daily. In these tests the result is true only when the
    // rules reverse the box just clicked; here that box kept its tick.
    EXPECT_FALSE(applyRepeatListRules(ticks, L::Periodic, 13, false));
    EXPECT_TRUE(ticks.isTicked(L::Periodic, 13));
    EXPECT_FALSE(ticks.isTicked(L::Daily, 13));
    ticks.set(L::Daily, 25, true);
    ticks.set(L::Periodic, 25, true);
    applyRepeatListRules(ticks, L::Daily, 25, false);
    EXPECT_FALSE(ticks.isTicked(L::Periodic, 25));
    // Code 25 moved to Daily leaves Periodic, and Continuous does not offer it at all.
    EXPECT_FALSE(ticks.offers(L::Continuous, 25));
}

TEST(RepeatListRules, DownloadClockingsFollowsPollWhenThePollGetsClockings) {
    RepeatTicks ticks = allOffered();
    ticks.set(L::Periodic, 7, true);
    ticks.set(L::Daily, 0, true);
    // With the last argument true, ticking 0 in Daily pulls 7 out of Periodic and into Daily
    // beside it.
    EXPECT_FALSE(applyRepeatListRules(ticks, L::Daily, 0, true));
    EXPECT_TRUE(ticks.isTicked(L::Daily, 7));
    EXPECT_FALSE(ticks.isTicked(L::Periodic, 7));

    // Unticking it in Poll's list ticks it again, with the box.
    ticks.set(L::Daily, 7, false);
    EXPECT_TRUE(applyRepeatListRules(ticks, L::Daily, 7, true));
    EXPECT_TRUE(ticks.isTicked(L::Daily, 7));
    // Ticking it elsewhere moves it back.
    ticks.set(L::Continuous, 7, true);
    EXPECT_TRUE(applyRepeatListRules(ticks, L::Continuous, 7, true));
    EXPECT_TRUE(ticks.isTicked(L::Daily, 7));
    EXPECT_FALSE(ticks.isTicked(L::Continuous, 7));
    // Unticking Poll leaves Download Clockings where it is.
    ticks.set(L::Daily, 0, false);
    EXPECT_FALSE(applyRepeatListRules(ticks, L::Daily, 0, true));
    EXPECT_TRUE(ticks.isTicked(L::Daily, 7));
    // With Poll ticked nowhere it moves freely.
    ticks.set(L::Periodic, 7, true);
    EXPECT_FALSE(applyRepeatListRules(ticks, L::Periodic, 7, true));
    EXPECT_TRUE(ticks.isTicked(L::Periodic, 7));
    EXPECT_FALSE(ticks.isTicked(L::Daily, 7));
}

TEST(RepeatListRules, WithoutPollClockingsTheTwoAreIndependent) {
    RepeatTicks ticks = allOffered();
    ticks.set(L::Daily, 0, true);
    // With the last argument false, ticking 0 leaves 7 unticked, and 7 may then be ticked in
    // another list.
    applyRepeatListRules(ticks, L::Daily, 0, false);
    EXPECT_FALSE(ticks.isTicked(L::Daily, 7));
    ticks.set(L::Periodic, 7, true);
    EXPECT_FALSE(applyRepeatListRules(ticks, L::Periodic, 7, false));
    EXPECT_TRUE(ticks.isTicked(L::Periodic, 7));
}

// storedMinutes is the expected RepeatMin; it starts as "old", so a value left untouched shows up.
struct PeriodCase {
    const char* name;
    QString periodic;
    QString continuous;
    QString message;
    QString storedMinutes;
};

void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << c.name;
}

class RepeatPeriods : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(RepeatPeriods, AreRoundedOrRefused) {
    const PeriodCase& c = GetParam();
    RepeatForm form;
    form.repeatPeriod = c.periodic;
    form.continuousPeriod = c.continuous;
    form.lists[1] = "0,7";
    model::SettingsRecord s;
    s.RepeatMin = "old";
    const std::optional<RepeatFailure> failure = validateRepeatSettings(form, false, s);
    EXPECT_EQ(failure ? failure->message : QString(), c.message);
    EXPECT_EQ(s.RepeatMin, c.storedMinutes);
}

// Halves round to even: 2.5 gives 2 and 3.5 gives 4. Blanks fail as not entered and a lone stop
// fails as not set, and both leave RepeatMin alone. A missing or letter continuous period fails
// only after the repeat minutes are stored.
INSTANTIATE_TEST_SUITE_P(
    Table, RepeatPeriods,
    ::testing::Values(
        PeriodCase{"HalfDown", "2.5", "0", "", "2"}, PeriodCase{"HalfUp", "3.5", "0", "", "4"},
        PeriodCase{"Blanks", "   ", "0", "Repeat period must be entered!", "old"},
        PeriodCase{"LoneStop", ".", "0", "Repeat period must be set!", "old"},
        PeriodCase{"NoContinuous", "5", "",
                   "Minimum Continuous Repeat period must be entered! (0-9 seconds)", "5"},
        PeriodCase{"LetterContinuous", "5", "a", "Continuous Repeat period must be set!", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RepeatValidation, StoresThePeriodicListAndTheFlags) {
    RepeatForm form;
    form.repeatPeriod = "5";
    form.continuousPeriod = "0";
    form.repeatEnabled = true;
    form.lists = {"", "0,7", ""};
    form.slotTimes[2] = "07:05";
    model::SettingsRecord s;
    // No failure comes back. The periodic list, the continuous period, the enable flag and the
    // slot times all land in the record.
    EXPECT_FALSE(validateRepeatSettings(form, false, s));
    EXPECT_EQ(s.RepeatOptions, "0,7");
    EXPECT_EQ(s.RepeatContMin, "0");
    EXPECT_TRUE(s.RepeatEnabled);
    EXPECT_EQ(s.RepeatProfileTime[2], "07:05");
}

TEST(RepeatValidation, DailyRulesAndTheEmptySchedule) {
    RepeatForm form;
    form.repeatPeriod = "5";
    form.continuousPeriod = "1";
    form.repeatEnabled = true;
    model::SettingsRecord s;
    // With the second argument true, repeat on and no daily slot enabled, the maintenance message
    // is reported and focus goes to slot 0.
    auto failure = validateRepeatSettings(form, true, s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Must have at least one Daily Events time enabled for Audit Log "
                                "Maintenance to occur!");
    EXPECT_EQ(failure->focusControl, "chbDailyTriggerAt0");

    form.repeatEnabled = false;
    form.lists[2] = "13";
    // Daily commands with no enabled slot fail even with repeat off.
    failure = validateRepeatSettings(form, true, s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Must have at least one Daily Event time enabled\r\n"
                                "or   Uncheck all Daily Event Commands");

    form.lists[2].clear();
    form.repeatEnabled = true;
    form.slotEnabled[4] = true;
    // An enabled slot with no command in any list fails on the command count.
    failure = validateRepeatSettings(form, true, s);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "At least one command needs to be selected!");
    EXPECT_EQ(failure->focusControl, "chbRepeatEnable");
}

TEST(RepeatValidation, AFailedPeriodStillCopiesTheFlagsButNotTheLists) {
    RepeatForm form;
    form.repeatPeriod = "";
    form.repeatEnabled = true;
    form.lists = {"1", "2", "3"};
    model::SettingsRecord s;
    s.RepeatOptions = "9";
    // The failed period stops the lists from being copied, so RepeatOptions keeps 9, yet the
    // enable flag is still stored.
    ASSERT_TRUE(validateRepeatSettings(form, false, s));
    EXPECT_TRUE(s.RepeatEnabled);
    EXPECT_EQ(s.RepeatOptions, "9");
}

} // namespace
} // namespace kl::settings_tools
