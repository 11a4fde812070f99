/*
 * Tests ReplyAssembler in its two modes. feedSerial collects text from an SOH to an EOT across
 * deliveries and returns the body of every frame completed in a delivery, without SOH and EOT. It
 * sets its tooLong flag when a frame runs past MaxTcpFrameLength. feedTcp returns a TcpResult
 * whose status says whether more text is needed, a whole frame was found (SOH and EOT kept) or the
 * frame was too long. The result also says how many characters were consumed.
 */
#include <gtest/gtest.h>

#include "legacy/link/reply_assembler.h"
#include "link_test_support.h"

using kl::legacy::link::ReplyAssembler;
using kl::test::replyBody;
using kl::test::replyFrame;
using TcpStatus = ReplyAssembler::TcpStatus;

namespace {

const QByteArray Frame = replyFrame('A', '3');

// Wraps feedSerial so that any test using it also fails if a delivery is reported as too long.
QList<QByteArray> feedSerial(ReplyAssembler& assembler, const QByteArray& received) {
    bool tooLong = false;
    const QList<QByteArray> frames = assembler.feedSerial(received, tooLong);
    EXPECT_FALSE(tooLong);
    return frames;
}

TEST(SerialAssembly, FrameSplitOverThreeDeliveriesGivesOneFrame) {
    ReplyAssembler assembler;
    // Noise before the SOH is skipped, and neither of the first two parts completes the frame, so
    // only the third delivery returns its body.
    EXPECT_TRUE(feedSerial(assembler, "noise" + Frame.first(7)).isEmpty());
    EXPECT_TRUE(feedSerial(assembler, Frame.sliced(7, 10)).isEmpty());
    EXPECT_EQ(feedSerial(assembler, Frame.sliced(17)), QList<QByteArray>{replyBody(Frame)});
}

TEST(SerialAssembly, EveryFrameOfADeliveryIsHandedOn) {
    ReplyAssembler assembler;
    const QByteArray second = replyFrame('B', '4');
    EXPECT_EQ(feedSerial(assembler, Frame + second),
              (QList<QByteArray>{replyBody(Frame), replyBody(second)}));
}

TEST(SerialAssembly, StrayEndOfTransmissionDoesNotRepeatTheLastFrame) {
    ReplyAssembler assembler;
    feedSerial(assembler, Frame);
    // An EOT with no new SOH before it gives back an empty body, not a copy of the frame taken
    // before.
    EXPECT_EQ(feedSerial(assembler, "\x04"), QList<QByteArray>{QByteArray()});
}

TEST(SerialAssembly, FrameThatNeverEndsIsDroppedAtTheLimit) {
    ReplyAssembler assembler;
    bool tooLong = false;
    // The SOH and MaxTcpFrameLength + 1 filler characters with no EOT pass the limit, so nothing
    // is returned. The good frame fed next is assembled on its own, so the partial text was
    // discarded.
    EXPECT_TRUE(
        assembler
            .feedSerial("\x01" + QByteArray(ReplyAssembler::MaxTcpFrameLength + 1, 'x'), tooLong)
            .isEmpty());
    EXPECT_TRUE(tooLong);
    EXPECT_EQ(feedSerial(assembler, Frame), QList<QByteArray>{replyBody(Frame)});
}

TEST(TcpAssembly, FrameSplitOverThreeDeliveriesGivesOneFrame) {
    ReplyAssembler assembler;
    // Unlike serial mode, TCP mode returns the frame with its SOH and EOT kept; the first two
    // parts only report NeedMore.
    EXPECT_EQ(assembler.feedTcp("xx" + Frame.first(5)).status, TcpStatus::NeedMore);
    EXPECT_EQ(assembler.feedTcp(Frame.sliced(5, 12)).status, TcpStatus::NeedMore);
    const ReplyAssembler::TcpResult result = assembler.feedTcp(Frame.sliced(17));
    EXPECT_EQ(result.status, TcpStatus::Frame);
    EXPECT_EQ(result.frame, Frame);
}

TEST(TcpAssembly, RepeatedTextFromTheSohOnIsAssembledOnce) {
    ReplyAssembler assembler;
    assembler.feedTcp(Frame.first(10));
    // The whole frame arrives again after its first ten characters. Its SOH restarts collection,
    // so the result is one frame, not the joined text.
    const ReplyAssembler::TcpResult result = assembler.feedTcp(Frame);
    EXPECT_EQ(result.status, TcpStatus::Frame);
    EXPECT_EQ(result.frame, Frame);
}

TEST(TcpAssembly, FrameWithoutEtxGetsItBeforeTheChecksumDigits) {
    ReplyAssembler assembler;
    QByteArray withoutEtx = Frame;
    withoutEtx.remove(withoutEtx.indexOf('\x03'), 1);
    // Feeding the frame without its ETX gives back the frame with the ETX, so feedTcp puts it back
    // just before the four checksum digits.
    const ReplyAssembler::TcpResult result = assembler.feedTcp(withoutEtx);
    EXPECT_EQ(result.status, TcpStatus::Frame);
    EXPECT_EQ(result.frame, Frame);
}

TEST(TcpAssembly, TwoFramesInOneDeliveryGiveTheFirstAndDropTheRest) {
    ReplyAssembler assembler;
    const ReplyAssembler::TcpResult result = assembler.feedTcp(Frame + replyFrame('B', '4'));
    EXPECT_EQ(result.frame, Frame);
    EXPECT_EQ(result.consumed, Frame.size());
    // The first result consumed only the first frame, and this empty delivery needs more, so the
    // second frame was not kept for later.
    EXPECT_EQ(assembler.feedTcp("").status, TcpStatus::NeedMore);
}

TEST(TcpAssembly, OverlongFrameIsDroppedAndAssemblyStartsAgain) {
    ReplyAssembler assembler;
    const ReplyAssembler::TcpResult overlong = assembler.feedTcp("\x01" + QByteArray(15'999, 'x'));
    EXPECT_EQ(overlong.status, TcpStatus::TooLong);
    // Up to the character that took the frame past the limit.
    EXPECT_EQ(overlong.consumed, ReplyAssembler::MaxTcpFrameLength + 1);
    // The rest of that delivery was not looked at: collecting starts only at a new SOH.
    EXPECT_EQ(assembler.feedTcp("xxxx\x04").status, TcpStatus::NeedMore);
    // A fresh frame is assembled whole afterwards, so the dropped frame left nothing behind.
    EXPECT_EQ(assembler.feedTcp(Frame).frame, Frame);
}

TEST(TcpAssembly, FrameOfExactlyTheLimitIsTaken) {
    ReplyAssembler assembler;
    // SOH, MaxTcpFrameLength - 7 fillers, ETX, four digits and EOT add up to 1 + (Max - 7) + 1 + 4
    // + 1 = Max characters. Such a frame is still taken, so a frame may be exactly the limit.
    const QByteArray longest = "\x01" + QByteArray(ReplyAssembler::MaxTcpFrameLength - 7, 'x') +
                               "\x03"
                               "ABCD\x04";
    ASSERT_EQ(longest.size(), ReplyAssembler::MaxTcpFrameLength);
    EXPECT_EQ(assembler.feedTcp(longest).status, TcpStatus::Frame);
}

} // namespace
