#include "device_common/record_identity.h"

#include <gtest/gtest.h>

#include <QSet>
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

// Identities of every length a key's steps cut differently, each also with one byte changed at
// every place: each has a key of its own, the same from its text as from its UTF-8.
TEST(RecordIdentity, EveryLengthAndEveryByteTellsKeysApart) {
    const QString text = u"1234|105000|2024-03-05T08:30:00|In|0001.0002"_s;
    QSet<IdentityKey> keys;
    qsizetype made = 0;
    for (qsizetype length = 0; length <= text.size(); ++length) {
        const QString identity = text.first(length);
        EXPECT_EQ(identityKey(identity), identityKey(QByteArrayView(identity.toUtf8())));
        keys.insert(identityKey(identity));
        ++made;
        for (qsizetype at = 0; at < length; ++at) {
            QString changed = identity;
            changed[at] = QChar(changed[at].unicode() ^ 1);
            keys.insert(identityKey(changed));
            ++made;
        }
    }
    EXPECT_EQ(keys.size(), made);
}

} // namespace
} // namespace kl::device_common
