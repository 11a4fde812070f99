/*
 * Tests how the dashboard's lists and captions are built from application settings. The command
 * tests store a scrambled command profile in the settings, call buildCommandList and compare the
 * offered codes, names, read result and CommandEnabled flags. Parameterised suites vary the
 * external-database connection type and API mode, which decide whether entries 18 to 24 are
 * offered, and feed profiles that end the read early. The remaining tests cover the clock selector
 * list, the repeat frames and the external-database frame caption.
 */
#include <gtest/gtest.h>

#include "comms/dashboard_lists.h"
#include "settings/key_material.h"
#include "settings/scrambler.h"
#include "state/app_context.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

namespace {

using kl::comms::buildClockList;
using kl::comms::buildCommandList;
using kl::comms::CommandListEntry;

// A profile of `count` entries, entries in `offered` marked "T", the others "F".
QString profile(int count, std::initializer_list<int> offered) {
    // Builds entries "index,flag" joined by '~'; for example profile(3, {1}) gives "0,F~1,T~2,F".
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries << QString("%1,%2").arg(i).arg(
            std::find(offered.begin(), offered.end(), i) != offered.end() ? "T" : "F");
    return entries.join('~');
}

class CommandListTest : public ::testing::Test {
protected:
    void setProfile(const QString& plain) {
        // The profile is stored scrambled with the scrambler key of a default-constructed
        // KeyMaterial.
        app.settings.Commands =
            kl::settings::strEncryptXOR(app.reporter, kl::model::KeyMaterial{}.ScramblerKey, plain);
    }
    // Returns only the codes of the offered entries and reports buildCommandList's result through
    // `read`; any failure text stays in the fixture's `failure`.
    QList<qint16> offeredCodes(bool& read) {
        QList<CommandListEntry> entries;
        read = buildCommandList(app, entries, failure);
        QList<qint16> codes;
        for (const CommandListEntry& entry : entries)
            codes << entry.Code;
        return codes;
    }

    kl::test::TempProgramFolder folder;
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    QString failure;
};

TEST_F(CommandListTest, OffersTheEntriesMarkedTByTheirPositionWithTheirNames) {
    // The four entries sit at positions 0 to 3. Positions 0 ("T"), 2 (lowercase "t") and 3 ("T")
    // are offered, so the codes are 0, 2 and 3, whatever numbers 1, 7 and 99 the entries hold.
    setProfile("1,T~2,F~7,t~99,T");
    QList<CommandListEntry> entries;
    ASSERT_TRUE(buildCommandList(app, entries, failure));
    // The number written in an entry is not read: its position is the command.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], (CommandListEntry{"Poll Time Clock", 0}));
    EXPECT_EQ(entries[1].Code, 2);
    EXPECT_EQ(entries[2].Code, 3);
    // The flags are indexed by position, so [1] is the "F" entry.
    EXPECT_TRUE(app.settings.CommandEnabled[0]);
    EXPECT_FALSE(app.settings.CommandEnabled[1]);
    EXPECT_TRUE(app.settings.CommandEnabled[3]);
}

// An empty profile is not a failure: the read succeeds and offers nothing.
TEST_F(CommandListTest, AnEmptyProfileOffersNothing) {
    setProfile("");
    bool read = false;
    EXPECT_TRUE(offeredCodes(read).isEmpty());
    EXPECT_TRUE(read);
}

struct ModeCase {
    const char* name;
    const char* connectionType;
    const char* apiMode;
    QList<qint16> offered;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class CloudCommands : public CommandListTest, public ::testing::WithParamInterface<ModeCase> {};

// Entries 18 to 21 need the APIv2 mode in cloud mode, 22 to 24 that mode in desktop mode.
INSTANTIATE_TEST_SUITE_P(
    CommandList, CloudCommands,
    ::testing::Values(ModeCase{"ApiV2CloudMode", "Tempovant Cloud APIv2", "1", {5, 18, 21}},
                      ModeCase{"ApiV2DesktopMode", "tempovant cloud apiv2", "0", {5, 22, 24}},
                      ModeCase{"ApiV2OtherApiMode", "Tempovant Cloud APIv2", "2", {5}},
                      ModeCase{"DatabaseMode", "TempovantV3", "1", {5}},
                      ModeCase{"PushMode", "Tempovant Cloud (Push)", "0", {5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(CloudCommands, AreOfferedOnlyInTheirMode) {
    // Five positions are marked "T". Position 5 is always offered, and the mode decides which of
    // 18, 21, 22 and 24 are added. The desktop case also shows the connection type being matched
    // without regard to case.
    setProfile(profile(25, {5, 18, 21, 22, 24}));
    app.ExtDbSettings.ConnectionType = GetParam().connectionType;
    app.ExtDbSettings.APIMode = GetParam().apiMode;
    bool read = false;
    EXPECT_EQ(offeredCodes(read), GetParam().offered);
    EXPECT_TRUE(read);
}

// Entry 18 is not offered in database mode, yet its enabled flag is left as it was rather than
// cleared.
TEST_F(CommandListTest, ACloudCommandNotOfferedKeepsItsFlag) {
    setProfile(profile(25, {18}));
    app.ExtDbSettings.ConnectionType = "TempovantV3";
    app.ExtDbSettings.APIMode = "1";
    app.settings.CommandEnabled[18] = true;
    bool read = false;
    offeredCodes(read);
    EXPECT_TRUE(app.settings.CommandEnabled[18]);
}

struct BrokenCase {
    const char* name;
    QString profile;
    const char* apiMode;
    QList<qint16> before;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenProfile : public CommandListTest, public ::testing::WithParamInterface<BrokenCase> {};

// Each case stops at its fault. Position 27 of the 28 entries is one entry too many, so 1 and 26
// before it are kept. The entry "2T" has no comma, so only 0 is kept. The API mode "cloud" is not
// a number, so 19 is lost and only 2 is kept.
INSTANTIATE_TEST_SUITE_P(
    CommandList, BrokenProfile,
    ::testing::Values(BrokenCase{"MoreThan27Entries", profile(28, {1, 26}), "0", {1, 26}},
                      BrokenCase{"EntryWithoutComma", "1,T~2T~3,T", "0", {0}},
                      BrokenCase{"ApiModeNoNumber", profile(20, {2, 19}), "cloud", {2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(BrokenProfile, StopsWithTheEntriesBeforeTheFault) {
    setProfile(GetParam().profile);
    app.ExtDbSettings.ConnectionType = "Tempovant Cloud APIv2";
    app.ExtDbSettings.APIMode = GetParam().apiMode;
    // Starting from true shows that the call itself sets the result to false.
    bool read = true;
    EXPECT_EQ(offeredCodes(read), GetParam().before);
    EXPECT_FALSE(read);
    EXPECT_FALSE(failure.isEmpty());
}

// The disabled "Store" clock is left out. Each name gets a trailing space, each entry keeps its
// table index, and the index list starts with an empty string.
TEST_F(CommandListTest, TheClockSelectorListsTheEnabledClocksWithTheirTableIndex) {
    for (const auto& [name, enabled] :
         {std::pair{"Gate", true}, std::pair{"Store", false}, std::pair{"Office", true}}) {
        kl::model::ClockRecord clock;
        clock.ClockName = name;
        clock.Enabled = enabled;
        app.ClockTable.push_back(clock);
    }
    QList<kl::comms::ClockListEntry> clocks;
    QStringList indexList;
    ASSERT_TRUE(buildClockList(app, clocks, indexList, failure));
    ASSERT_EQ(clocks.size(), 2);
    EXPECT_EQ(clocks[0], (kl::comms::ClockListEntry{"Gate ", 0}));
    EXPECT_EQ(clocks[1], (kl::comms::ClockListEntry{"Office ", 2}));
    EXPECT_EQ(indexList, QStringList({"", "0", "2"}));
}

TEST_F(CommandListTest, RepeatFramesFollowTheirCommandListsAndTheExitMaintenance) {
    // "13" turns on the continuous frame only; the daily frame shows because maintenance on exit
    // is set.
    app.settings.RepeatContinuousCommands = "13";
    app.settings.MaintenanceOnExit = true;
    const kl::comms::RepeatFrames frames = kl::comms::repeatFramesOf(app);
    EXPECT_TRUE(frames.Continuous);
    EXPECT_FALSE(frames.Periodic);
    EXPECT_TRUE(frames.Daily);
}

TEST_F(CommandListTest, TheExternalDatabaseFrameNamesTheModeAndWhetherItIsDisabled) {
    // No caption is given when there is no connection type or it is "-NOT USED-".
    EXPECT_EQ(kl::comms::extDbStatusCaption(app), "");
    app.ExtDbSettings.ConnectionType = "-NOT USED-";
    EXPECT_EQ(kl::comms::extDbStatusCaption(app), "");
    app.ExtDbSettings.ConnectionType = "TempovantV3";
    EXPECT_EQ(kl::comms::extDbStatusCaption(app),
              "External DataBase (TempovantV3) Status *** DISABLED ***");
    app.ExtDbSettings.Enabled = true;
    EXPECT_EQ(kl::comms::extDbStatusCaption(app), "External DataBase (TempovantV3) Status");
}

} // namespace
