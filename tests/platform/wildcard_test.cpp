/*
 * Checks that matchesWildcard matches a pattern against the whole name, with * for any run of
 * characters, even none, and ? for exactly one, each case tried both caseless and caseful.
 */
#include <gtest/gtest.h>

#include <QString>

#include "platform/wildcard.h"

using kl::platform::matchesWildcard;

namespace {

TEST(Wildcard, MatchesNamesWhole) {
    const struct {
        const char* pattern;
        const char* name;
        bool caseless;
        bool caseful;
    } cases[] = {
        {"KVDClock.ini", "KVDClock.ini", true, true},
        {"KVDClock.ini", "kvdclock.INI", true, false},
        {"KVDClock.ini", "KVDClock.ini.bak", false, false},
        {"PendingClockings_*.txt", "PendingClockings_1-2.txt", true, true},
        {"PendingClockings_*.txt", "PendingClockings_.txt", true, true},
        {"PendingClockings_*.txt", "PendingClockings_1-2.txt.old", false, false},
        {"*.journal", ".journal", true, true},
        {"*.journal", "a.journal.journal", true, true},
        {"CMD_STATUS*.TXT", "cmd_status_1.txt", true, false},
        {"a?c", "abc", true, true},
        {"a?c", "ac", false, false},
        {"*a*b*", "xxaxxbxx", true, true},
        {"*a*b", "ab_a", false, false},
        {"*", "", true, true},
        {"", "", true, true},
        {"", "a", false, false},
        {"Ärger*", "ärger.txt", true, false},
    };
    // "*a*b" fails on "ab_a" because the match must reach the name's end, and the empty pattern
    // matches only an empty name.
    for (const auto& c : cases) {
        // fromUtf8 keeps "Ärger*" with Ä as one character, which the caseless match takes as equal
        // to ä.
        const QString pattern = QString::fromUtf8(c.pattern);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(matchesWildcard(pattern, name, Qt::CaseInsensitive), c.caseless)
            << c.pattern << " / " << c.name;
        EXPECT_EQ(matchesWildcard(pattern, name, Qt::CaseSensitive), c.caseful)
            << c.pattern << " / " << c.name;
    }
}

} // namespace
