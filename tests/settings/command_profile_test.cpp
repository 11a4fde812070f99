/*
 * Checks the command profile, a '~'-joined list of "code,letter" entries with one entry per tick
 * box. The tests cover building it from box states, parsing it back into entries and passing it
 * through the XOR scrambler. build turns box states into text, optionally laid over a stored
 * profile. parse reports, for each position, whether the entry is offered and well formed.
 */
#include <gtest/gtest.h>

#include "settings/command_profile.h"
#include "settings/first_run.h"
#include "settings/scrambler.h"
#include "state/app_context.h"
#include "support/scripted_dialogs.h"

namespace {

namespace Profile = kl::settings::CommandProfile;
using Ticks = std::array<std::optional<bool>, Profile::BoxCount>;

// Every box is set to true, so build writes an entry for each of the BoxCount positions.
Ticks allTicked() {
    Ticks ticks;
    ticks.fill(true);
    return ticks;
}

// The index recorded is the entry's place in the list, not the code number written inside it.
QList<int> offeredPositions(const QString& plain) {
    QList<int> offered;
    const QList<Profile::Entry> entries = Profile::parse(plain);
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].offered)
            offered << i;
    return offered;
}

TEST(CommandProfile, AllTickedIsEveryCodeInOrderAndScramblesToTwiceItsLength) {
    const QString plain = Profile::build(allTicked());
    QStringList expected;
    for (int code = 0; code < 26; ++code)
        expected << QString("%1,T").arg(code);
    EXPECT_EQ(plain, expected.join('~'));
    // There are 26 entries. Codes 0 to 9 take three characters each (30) and codes 10 to 25 take
    // four each (64). Adding 25 separators gives 119, which also shows BoxCount is 26.
    EXPECT_EQ(plain.size(), 119);

    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
    const QString key = app.keys.ScramblerKey;
    const QString first = kl::settings::strEncryptXOR(app.reporter, key, plain);
    const QString second = kl::settings::strEncryptXOR(app.reporter, key, plain);
    EXPECT_EQ(first.size(), 238);
    // Two scrambles of the same text differ, yet both unscramble to it, so comparing scrambled
    // values cannot show whether two plain texts match.
    EXPECT_NE(first, second);
    EXPECT_EQ(kl::settings::strDecryptXOR(app.reporter, key, first), plain);
    EXPECT_EQ(kl::settings::strDecryptXOR(app.reporter, key, second), plain);
}

TEST(CommandProfile, TheFirstRunProfileOffersItsCommandsByPosition) {
    EXPECT_EQ(offeredPositions(kl::settings::DefaultCommandProfile),
              (QList<int>{0, 1, 2, 3, 4, 7, 10, 13}));
}

TEST(CommandProfile, ReadsTheLetterAfterTheCommaInAnyCase) {
    EXPECT_EQ(offeredPositions("0,F~1,F~2,F~3,F~4,F~5,t~6,x"), QList<int>{5});
    EXPECT_TRUE(Profile::parse("").isEmpty());
    // The second entry has no comma. It is flagged rather than dropped, so later positions keep
    // their indexes.
    const QList<Profile::Entry> broken = Profile::parse("0,T~1T~2,F");
    EXPECT_FALSE(broken[1].wellFormed);
    EXPECT_FALSE(broken[1].offered);
}

// A box left undecided (nullopt) keeps its stored entry, and entries past the last box stay.
TEST(CommandProfile, ABuildKeepsWhatTheWindowCouldNotShow) {
    Ticks ticks;
    ticks.fill(false);
    ticks[0] = true;
    ticks[1] = std::nullopt;
    QStringList stored = {"0,F", "oops"};
    for (int code = 2; code < 28; ++code)
        stored << QString("%1,T").arg(code);
    const QStringList built = Profile::build(ticks, stored.join('~')).split('~');
    ASSERT_EQ(built.size(), 28);
    EXPECT_EQ(built[0], "0,T");
    EXPECT_EQ(built[1], "oops");
    // A box set to false overwrites the stored "2,T" with "2,F". Entries 26 and 27 lie beyond the
    // 26 boxes and are copied through unchanged.
    EXPECT_EQ(built[2], "2,F");
    EXPECT_EQ(built[26], "26,T");
    EXPECT_EQ(built[27], "27,T");
}

} // namespace
