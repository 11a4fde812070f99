#include "device_common/record_identity.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace kl::device_common
