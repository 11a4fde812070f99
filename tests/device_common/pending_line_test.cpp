// A pending line written for an identity reads back to that identity, whatever it holds and
// wherever: the line is written sixteen units a step, so every length and every place counts.
// A damaged line reads to an identity without undefined behaviour: this file is built with the
// undefined behaviour sanitizer, which ends the test at any.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "device_common/pending_line.h"
#include "device_common/pending_record.h"
#include "device_common/record_identity.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;

TEST(PendingLine, EveryIdentityReadsBackAsWritten) {
    const QByteArray stamp = "\\@1700000000 ";
    const QString text = u"1234|105000|2024-03-05T08:30:00|In|0001.0002"_s;
    // A unit to escape, a control character that needs none, and units beyond ASCII.
    const QList<QChar> specials = {u'\\', u'\n', u'\r', QChar(0x01), QChar(0xE9), QChar(0x20AC)};
    for (qsizetype length = 0; length <= text.size(); ++length) {
        const QString plain = text.first(length);
        QByteArray line;
        PendingRecord::appendLine(line, plain, stamp);
        EXPECT_EQ(line, stamp + plain.toLatin1() + '\n');
        for (qsizetype at = 0; at < length; ++at) {
            for (const QChar special : specials) {
                QString identity = plain;
                identity[at] = special;
                SCOPED_TRACE(identity.toStdString());
                QByteArray written;
                PendingRecord::appendLine(written, identity, stamp);
                ASSERT_TRUE(written.endsWith('\n'));
                written.chop(1);
                EXPECT_FALSE(written.contains('\n'));
                EXPECT_FALSE(written.contains('\r'));
                const PendingLine read = readPendingLine(written, 0);
                QByteArray unescapedBytes;
                EXPECT_EQ(identityOf(read, unescapedBytes), identity.toUtf8());
                EXPECT_EQ(identityKey(identity), identityKey(identityOf(read, unescapedBytes)));
                EXPECT_EQ(identityKey(identity),
                          writtenIdentityKey(read.escapedIdentity, keySeeds()));
            }
        }
    }
}

// Lines no version wrote whole: a stamp without its blank or identity, a stamp cut short, a
// lone backslash. Each reads to an identity, the empty one where it holds none.
TEST(PendingLine, ADamagedLineReadsToAnIdentity) {
    const struct {
        QByteArray line;
        QByteArray identity;
    } cases[] = {
        {"\\@1700000000x", ""}, {"\\@1700000000:aside", ""}, {"\\@", ""},
        {"\\@1700000000 ", ""}, {"\\@12 \\", "\\"},          {"\\", "\\"},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.line.toStdString());
        QByteArray unescapedBytes;
        EXPECT_EQ(identityOf(readPendingLine(damaged.line, 0), unescapedBytes), damaged.identity);
    }
}

} // namespace
} // namespace kl::device_common
