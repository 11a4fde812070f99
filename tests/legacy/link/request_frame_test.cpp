/*
 * Checks how legacy clock requests are framed and how long payloads are split into packets. The
 * frame tests build whole requests and compare their bytes and their four checksum characters
 * against the test support's reference checksum. The sequence test steps the request counter
 * through a wrap. The packet tests call nextPacketData repeatedly with a shared start offset and
 * check where each cut falls.
 */
#include <gtest/gtest.h>

#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/request_packets.h"
#include "link_test_support.h"

using kl::legacy::link::buildLegacyClockFrame;
using kl::legacy::link::nextPacketData;
using kl::legacy::link::nextSequenceDigit;

namespace {

// `count` lines of `length` characters, each ending in CR LF.
QString linesOf(int count, int length) {
    // Each line is length characters including its CR LF, so linesOf(26, 100) is 2600 characters.
    return (QString(length - 2, QLatin1Char('x')) + QStringLiteral("\r\n")).repeated(count);
}

TEST(RequestFrame, FirstStatusRequestHasTheLayoutAndTheKnownChecksum) {
    // No data: SOH, 16 address characters, sequence "1", "0", "STA", then STX and ETX side by side
    // make 24 bytes, followed by four checksum characters and EOT.
    const QByteArray frame = buildLegacyClockFrame("0001", "0002", 1, "0", "STA", "");
    // The checksum a clock computes for this request, SOH through ETX.
    EXPECT_EQ(frame, QByteArray("\x01"
                                "0001000200019999"
                                "10STA\x02\x03"
                                "896F\x04"));
    // The checksum is taken over bytes 0 to 23, SOH through ETX, and sits at offsets 24 to 27.
    EXPECT_EQ(frame.mid(24, 4), kl::test::referenceDigits(frame.first(24)));
}

TEST(RequestFrame, DataSitsBetweenStxAndEtxAndTheChecksumCoversIt) {
    const QByteArray frame = buildLegacyClockFrame("****", "****", 7, "Q", "UDC", "a,b\r\n");
    // 22 header bytes, STX at 23, five data bytes, then ETX as byte 28, so the first 29 bytes end
    // at ETX.
    EXPECT_EQ(frame.first(29), QByteArray("\x01****"
                                          "****"
                                          "000199997QUDC\x02"
                                          "a,b\r\n\x03"));
    EXPECT_EQ(frame.mid(29, 4), kl::test::referenceDigits(frame.first(29)));
    EXPECT_EQ(frame.back(), '\x04');
    // 29 bytes up to ETX, four checksum characters and EOT make 34.
    EXPECT_EQ(frame.size(), 29 + 5);
}

TEST(RequestFrame, SequenceDigitRunsFromOneToNineAndAgain) {
    qint16 digit = 0;
    QString digits;
    for (int request = 0; request < 11; ++request) {
        digit = nextSequenceDigit(digit);
        digits += QString::number(digit);
    }
    // Starting from 0, nine calls give 1 to 9 and the tenth wraps to 1, not 0.
    EXPECT_EQ(digits, "12345678912");
}

// A packet holds at most 1024 characters, and a cut falls after the last CR LF that fits: ten
// 100-character lines make 1000.
TEST(RequestPackets, LongPayloadIsCutBackToLineEnds) {
    const QString payload = linesOf(26, 100);
    ASSERT_EQ(payload.size(), 2600);
    qsizetype start = 0;
    QList<qsizetype> sizes;
    for (int request = 0; request < 3; ++request)
        sizes << nextPacketData(payload, "UDC", start).size();
    EXPECT_EQ(sizes, (QList<qsizetype>{1000, 1000, 600}));
    // The last packet fits, so a further request would carry it again.
    EXPECT_EQ(start, 2000);
    EXPECT_EQ(nextPacketData(payload, "ADC", start), payload.sliced(2000));
}

TEST(RequestPackets, ExactlyOnePacketGoesWhole) {
    const QString payload(1024, QLatin1Char('y'));
    qsizetype start = 0;
    EXPECT_EQ(nextPacketData(payload, "ULM", start), payload);
    // A payload of exactly 1024 characters counts as fitting, so start stays at 0.
    EXPECT_EQ(start, 0);
}

TEST(RequestPackets, LineLongerThanAPacketIsCutAtThePacketSize) {
    const QString payload = QString(1500, QLatin1Char('z')) + QStringLiteral("\r\n");
    qsizetype start = 0;
    // The 1502-character line has no line end within 1024, so the cut falls at 1024 and the next
    // call returns the other 478.
    EXPECT_EQ(nextPacketData(payload, "UED", start).size(), 1024);
    EXPECT_EQ(nextPacketData(payload, "AED", start), payload.sliced(1024));
}

TEST(RequestPackets, TemplateGoesInOneRequestWhateverItsLength) {
    const QString templateText(3000, QLatin1Char('A'));
    qsizetype start = 0;
    // With request code "ufd" the 3000 characters come back whole, past the 1024 limit.
    EXPECT_EQ(nextPacketData(templateText, "ufd", start), templateText);
}

} // namespace
