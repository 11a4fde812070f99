#include <gtest/gtest.h>

#include <QString>

#include "legacy/commands/line_places.h"
#include "support/peak_memory.h"

namespace {

using namespace Qt::StringLiterals;
using kl::device_common::IdentityKey;
using kl::device_common::identityKey;
using kl::legacy::commands::LinePlaces;

QString lineNumber(int n) {
    return QString::number(n) + u",20260101,0800,IN"_s;
}

// Each line's place counts the equal lines sent before it in the download, however many lines
// came between them: thousands of lines, enough for the counts to be moved several times.
TEST(LinePlaces, EachLineCountsItsEqualsAcrossTheWholeDownload) {
    constexpr int Lines = 20'000;
    LinePlaces places;
    const auto expectPlace = [&places](int n, quint32 place) {
        ASSERT_EQ(places.placeOf(identityKey(lineNumber(n))), place) << "line " << n;
    };
    for (int n = 0; n < Lines; ++n) {
        expectPlace(n, 1);
        expectPlace(n, 2);
    }
    for (int n = 0; n < Lines; ++n)
        expectPlace(n, 3);
    EXPECT_EQ(places.placeOf(identityKey(u"another line"_s)), 1u);
    EXPECT_EQ(places.placeOf(identityKey(QString())), 1u);
    EXPECT_EQ(places.placeOf(identityKey(QString())), 2u);
}

// The key of the numbered line, spread over the slots as a download's keys are.
IdentityKey spreadKey(quint64 number) {
    quint64 mixed = (number + 1) * 0x9E3779B97F4A7C15ull;
    mixed = (mixed ^ (mixed >> 31)) * 0xBF58476D1CE4E5B9ull;
    return {mixed ^ (mixed >> 29), number};
}

// The counts of a download of a million lines are moved to a larger table without being held
// twice: the memory they took at their most through the move is the larger table's alone.
TEST(LinePlaces, GrowWithoutHoldingTheTableTheyGrowFrom) {
    ASSERT_TRUE(kl::test::resetPeak());
    const qint64 before = kl::test::peakMiB();
    LinePlaces places;
    constexpr quint64 Filled = 800'000;
    for (quint64 number = 0; number < Filled; ++number)
        places.placeOf(spreadKey(number));
    ASSERT_TRUE(kl::test::resetPeak());
    const qint64 table = kl::test::peakMiB() - before;
    ASSERT_GE(table, 8);
    // A quarter more lines, past four fifths of the table's slots.
    for (quint64 number = Filled; number < Filled * 5 / 4; ++number)
        places.placeOf(spreadKey(number));
    EXPECT_LE(kl::test::peakMiB() - before, 2 * table + 1);
    for (quint64 number = 0; number < Filled * 5 / 4; number += 997)
        ASSERT_EQ(places.placeOf(spreadKey(number)), 2u) << number;
}

} // namespace
