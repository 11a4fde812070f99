#include <gtest/gtest.h>

#include <QString>

#include "legacy/commands/line_places.h"
#include "support/table_growth.h"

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

// The counts of a download of a million lines are moved to a larger table without being held
// twice: the memory they took at their most through the move is the larger table's alone.
TEST(LinePlaces, GrowWithoutHoldingTheTableTheyGrowFrom) {
    LinePlaces places;
    const kl::test::TableGrowth growth =
        kl::test::measureTableGrowth([&places](const IdentityKey& key) { places.placeOf(key); });
    ASSERT_GE(growth.table, 8);
    EXPECT_LE(growth.peak, 2 * growth.table + 1);
    for (quint64 number = 0; number < kl::test::KeysAfterGrowth; number += 997)
        ASSERT_EQ(places.placeOf(kl::test::spreadKey(number)), 2u) << number;
}

} // namespace
