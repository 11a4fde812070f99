#include "device_common/record_identity.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;

TEST(RecordIdentity, FieldsCutAtAnotherPlaceGiveAnotherIdentity) {
    // An ID "77|5001" with card "X" against an ID "77" with card "5001|X".
    EXPECT_NE(recordIdentity({u"77|5001", u"X"}), recordIdentity({u"77", u"5001|X"}));
    EXPECT_NE(recordIdentity({u"a\\", u"b"}), recordIdentity({u"a", u"\\b"}));
    EXPECT_NE(recordIdentity({u"a", u""}), recordIdentity({u"a"}));
}

TEST(RecordIdentity, PlainFieldsReadAsTheyAreJoined) {
    EXPECT_EQ(recordIdentity({u"77", u"5001", u"2026-12-14 08:00:00"}),
              u"77|5001|2026-12-14 08:00:00"_s);
    EXPECT_EQ(recordIdentity({u"a|b", u"c\\d"}), u"a\\|b|c\\\\d"_s);
}

// A record with a value that cannot be read as sent is told apart by its text as sent, and its
// identity is never one a record read whole has, whatever that record's fields hold.
TEST(RecordIdentity, AnOddRecordIsToldApartByItsTextAsSent) {
    const QString replaced = u"J\uFFFD"_s;
    const QString first = oddRecordIdentity({u"c1", replaced}, "{\"L\":\"J\xff\"}");
    EXPECT_NE(first, oddRecordIdentity({u"c1", replaced}, "{\"L\":\"J\xfe\"}"));
    EXPECT_EQ(first, oddRecordIdentity({u"c1", replaced}, "{\"L\":\"J\xff\"}"));
    const QStringList fields = first.split(u'|');
    ASSERT_EQ(fields.size(), 3);
    EXPECT_NE(first, recordIdentity({u"c1", replaced}));
    EXPECT_NE(first, recordIdentity({u"c1", QString(replaced + u'|' + fields[2])}));
}

} // namespace
} // namespace kl::device_common
