/*
 * Tests ReplyReception, which takes serial text through blnProcessRecievedData and TCP text
 * through subProcessIPReceivedData and decides what the pending LinkAttempt receives. The fixture
 * starts one status request with sequence digit 3, tells the reception to expect it and starts its
 * ReplyTimeout. Each test then feeds frames built by replyFrame. It checks the attempt's outcome,
 * whether the time-out still runs, the watchdog reload count in FakeClockTable, the echo character
 * kept by FrameSequence and the dated audit log. A serial reply ends the attempt itself; a TCP
 * reply only settles the wait, leaving the end to the transport.
 */
#include <gtest/gtest.h>

#include "legacy/link/frame_sequence.h"
#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/link_attempt.h"
#include "legacy/link/reply_reception.h"
#include "legacy/link/reply_timeout.h"
#include "link_test_support.h"
#include "support/pinned_clock.h"
#include "support/recording_link_progress.h"
#include "support/standalone_family_services.h"
#include "support/temp_program_folder.h"

using kl::legacy::link::LinkAttempt;
using kl::legacy::link::ReplyReception;
using kl::legacy::link::ReplyTimeout;
using kl::test::replyBody;
using kl::test::replyFrame;

namespace {

// Passed as the second argument of both receive calls; when off, a good frame carrying another
// sequence digit is still accepted.
constexpr bool IntegrityOn = true;
constexpr bool IntegrityOff = false;

// Frame position 18 holds 'A', position 19 the sequence digit '3' of the request just sent.
const QByteArray Frame = replyFrame('A', '3');

// Received text as the audit log shows it: control characters as "<hh>".
QByteArray escaped(const QByteArray& text) {
    // Bytes from 0x00 to 0x1F become '<', two lowercase hex digits and '>', so SOH shows as <01>
    // and ETX as <03>; every other byte is copied unchanged.
    QByteArray shown;
    for (const char c : text)
        shown += (c >= 0 && c < 0x20) ? "<" + QByteArray::number(c, 16).rightJustified(2, '0') + ">"
                                      : QByteArray(1, c);
    return shown;
}

// A status request with the sequence digit 3 to any clock ("****.****"), whose reply is
// awaited.
class Reception : public ::testing::Test {
protected:
    Reception() {
        // Audit and general-error logging are switched on so that tests can read what the
        // reception writes to the audit log.
        services.settings.AuditLogEnabled = true;
        services.settings.LogGeneralErrors = true;
        expect("****", "STA");
    }

    void expect(const QByteArray& siteAndClockText, const QString& code) {
        // Starts a fresh attempt with command 13, sequence digit 3 and clock index 0. The frame
        // takes its site from the first four characters of the text and its clock from the last
        // four, so "****" gives "****" for both. The reception is told to expect the attempt
        // before its time-out starts.
        attempt.start({.command = 13,
                       .code = code,
                       .frame = kl::legacy::link::buildLegacyClockFrame(siteAndClockText.first(4),
                                                                        siteAndClockText.last(4), 3,
                                                                        "0", code.toLatin1(), ""),
                       .sequenceDigit = 3,
                       .clockIndex = 0,
                       .clockLabel = "1.1"});
        reception.expect(attempt);
        timeout.start(attempt);
    }
    QByteArray echo() const { return sequence.echo().toByteArray(); }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    // The program clock is pinned to a fixed day so that the audit log file read by auditLog has a
    // known dated name.
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::test::StandaloneFamilyServices services;
    kl::test::FakeClockTable clocks;
    kl::test::RecordingServices files;
    kl::test::RecordingLinkProgress progress;
    // timeout and reception hold references to members declared above them, which C++ builds
    // first, so these declarations must stay in this order.
    ReplyTimeout timeout{services, progress, clocks, files};
    kl::legacy::link::FrameSequence sequence;
    LinkAttempt attempt;
    ReplyReception reception{services, clocks, timeout, sequence};
};

TEST_F(Reception, SerialFrameSplitOverThreeDeliveriesIsTakenOnce) {
    EXPECT_TRUE(reception.blnProcessRecievedData("junk" + Frame.first(6), IntegrityOn));
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame.sliced(6, 12), IntegrityOn));
    // Two parts are not enough: the attempt stays open until the third delivery completes the
    // frame.
    EXPECT_FALSE(attempt.ended());
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame.sliced(18), IntegrityOn));

    EXPECT_TRUE(attempt.ended());
    EXPECT_TRUE(attempt.answered());
    EXPECT_EQ(attempt.reply(), replyBody(Frame));
    EXPECT_FALSE(timeout.isRunning());
    EXPECT_EQ(clocks.watchdogReloads, 1);
    EXPECT_TRUE(
        auditLog().contains("  Serial packet received CLOCK -> HOST " + escaped(replyBody(Frame))));
}

TEST_F(Reception, SerialFrameForAnotherRequestIsDroppedAndTheTimeOutGoesOn) {
    // Position 19 carries '5' instead of the awaited 3, so the frame is dropped with a failure
    // noted. The attempt stays open and the time-out keeps running for the right reply.
    EXPECT_TRUE(reception.blnProcessRecievedData(replyFrame('A', '5'), IntegrityOn));
    EXPECT_FALSE(attempt.ended());
    EXPECT_FALSE(attempt.answered());
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_EQ(attempt.failure(),
              "a reply out of step (it carries another request's sequence digit)");
    // A good checksum still sets the echo character, whatever the sequence check says.
    EXPECT_EQ(echo(), "5");
}

TEST_F(Reception, WithoutTheIntegrityCheckAnyGoodSerialFrameIsAccepted) {
    EXPECT_TRUE(reception.blnProcessRecievedData(replyFrame('A', '5'), IntegrityOff));
    EXPECT_TRUE(attempt.answered());
    EXPECT_EQ(attempt.reply(), replyBody(replyFrame('A', '5')));
}

TEST_F(Reception, SerialFrameWithABadChecksumEndsTheAttemptWithoutAReply) {
    QByteArray corrupted = Frame;
    // Index 20 is the first letter of the result word, so changing it leaves the check digits
    // stale. The attempt ends unanswered, the watchdog is not reloaded and the echo keeps its
    // starting '0'.
    corrupted[20] = 'X';
    EXPECT_TRUE(reception.blnProcessRecievedData(corrupted, IntegrityOn));
    EXPECT_TRUE(attempt.ended());
    EXPECT_FALSE(attempt.answered());
    EXPECT_EQ(attempt.failure(), "a damaged reply (its check digits do not match its text)");
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_EQ(clocks.watchdogReloads, 0);
    EXPECT_EQ(echo(), "0");
}

TEST_F(Reception, SerialSequencePositionWithoutADigitIsAReportedFailure) {
    // A non-digit at the sequence position makes the call return false and writes the
    // type-mismatch error to the audit log, while the attempt stays open.
    EXPECT_FALSE(reception.blnProcessRecievedData(replyFrame('A', 'x'), IntegrityOn));
    EXPECT_FALSE(attempt.ended());
    EXPECT_TRUE(auditLog().contains("Error 13 in frmComms:\r\nType mismatch"));
}

TEST_F(Reception, TcpFrameIsKeptForTheTransport) {
    // Nine characters alone leave the wait unsettled. The whole frame fed again from its SOH
    // settles it, and the kept frame includes SOH and EOT.
    reception.subProcessIPReceivedData(Frame.first(9), IntegrityOn);
    EXPECT_FALSE(attempt.replySettled());
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_TRUE(attempt.replySettled());
    EXPECT_FALSE(attempt.replyRefused());
    EXPECT_EQ(attempt.frame(), Frame);
    // The transport ends the attempt once its connection is over.
    EXPECT_FALSE(attempt.ended());
    EXPECT_EQ(clocks.watchdogReloads, 1);
    // The audit line gives the length of the whole TCP frame, then its text with control
    // characters escaped.
    EXPECT_TRUE(auditLog().contains("IP packet Lenght =" + QByteArray::number(Frame.size()) +
                                    " Data=" + escaped(Frame)));
}

TEST_F(Reception, TcpFrameWithoutEtxIsRepairedAndAccepted) {
    QByteArray withoutEtx = Frame;
    withoutEtx.remove(withoutEtx.indexOf('\x03'), 1);
    reception.subProcessIPReceivedData(withoutEtx, IntegrityOn);
    EXPECT_TRUE(attempt.replySettled());
    EXPECT_EQ(attempt.frame(), Frame);
}

TEST_F(Reception, TcpFrameWithABadChecksumEndsTheWaitAsRefused) {
    QByteArray corrupted = Frame;
    corrupted[20] = 'X';
    // On TCP a bad checksum settles the wait as refused and keeps no frame, whereas on serial it
    // ends the attempt.
    reception.subProcessIPReceivedData(corrupted, IntegrityOn);
    EXPECT_TRUE(attempt.replySettled());
    EXPECT_TRUE(attempt.replyRefused());
    EXPECT_TRUE(attempt.frame().isEmpty());
}

TEST_F(Reception, TcpFrameForAnotherRequestIsDroppedAndTheWaitGoesOn) {
    // A TCP frame for sequence 5 leaves the wait open, so the matching frame that follows is still
    // taken.
    reception.subProcessIPReceivedData(replyFrame('A', '5'), IntegrityOn);
    EXPECT_FALSE(attempt.replySettled());
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_EQ(attempt.frame(), Frame);
}

TEST_F(Reception, TwoTcpFramesInOneDeliveryGiveTheFirst) {
    // Only the first of the two frames is taken, and its position-18 'A' becomes the echo, not the
    // second frame's 'B'.
    reception.subProcessIPReceivedData(Frame + replyFrame('B', '3'), IntegrityOn);
    EXPECT_EQ(attempt.frame(), Frame);
    EXPECT_EQ(echo(), "A");
}

TEST_F(Reception, OverlongTcpFrameIsLoggedAndDropped) {
    // The SOH and its filler run past the TCP limit, so the text is logged as too long and dropped
    // without settling the wait; a later good frame is still taken.
    reception.subProcessIPReceivedData("\x01" + QByteArray(15'999, 'x'), IntegrityOn);
    EXPECT_FALSE(attempt.replySettled());
    EXPECT_TRUE(auditLog().contains("IP Rx way too long!"));
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_EQ(attempt.frame(), Frame);
}

// A flood ends the attempt; only its length reaches the audit log.
TEST_F(Reception, TcpDeliveryBeyondTheReceiveLoopsReachIsAReportedFailure) {
    // Frame plus filler comes to exactly 32,768 characters, which the log gives as the length.
    // None of the filler reaches the log, the wait is refused and an overflow error is recorded.
    reception.subProcessIPReceivedData(Frame + QByteArray(32'768 - Frame.size(), 'x'), IntegrityOn);
    EXPECT_TRUE(attempt.replySettled());
    EXPECT_TRUE(attempt.replyRefused());
    EXPECT_EQ(attempt.failure(), "a damaged reply (longer than any reply)");
    EXPECT_TRUE(auditLog().contains("IP packet Lenght =32768\r\n"));
    EXPECT_FALSE(auditLog().contains("xxxx"));
    EXPECT_TRUE(auditLog().contains("Error 6 in frmComms:ipSocket_OnReceive()\r\nOverflow"));
}

TEST_F(Reception, EchoCharacterComesFromPosition19OnSerialAnd18OnTcp) {
    // The same frame gives the digit '3' when fed by serial and the letter 'A' when fed by TCP.
    reception.blnProcessRecievedData(Frame, IntegrityOn);
    EXPECT_EQ(echo(), "3");
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_EQ(echo(), "A");
}

// The echo character comes only from a whole frame and must be one printable character.
TEST_F(Reception, EchoCharacterIsTakenOnlyWhenPrintableFromAWholeFrame) {
    // Control character 0x05 at position 18 is not printable, so the echo keeps its earlier '0'
    // until the printable 'B' of the next frame replaces it.
    reception.subProcessIPReceivedData(replyFrame('\x05', '3'), IntegrityOn);
    EXPECT_EQ(echo(), "0");
    reception.subProcessIPReceivedData(replyFrame('B', '3'), IntegrityOn);
    EXPECT_EQ(echo(), "B");
}

TEST_F(Reception, AReplyFromAnotherClockIsRefused) {
    // The request now names site 0001 and clock 0003, while the reply comes from clock 0002. TCP
    // refuses the reply, and serial records the failure without answering.
    expect("00010003", "STA");
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_TRUE(attempt.replyRefused());
    EXPECT_TRUE(attempt.frame().isEmpty());
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame, IntegrityOn));
    EXPECT_FALSE(attempt.answered());
    EXPECT_EQ(attempt.failure(), "a reply from a clock other than the one asked");
}

TEST_F(Reception, ASerialFrameRepeatedForOneRequestIsTakenOnce) {
    QByteArray second = replyFrame('B', '3');
    // Both frames carry sequence 3; the first answers the attempt and the second is ignored.
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame + second, IntegrityOn));
    EXPECT_EQ(attempt.reply(), replyBody(Frame));
}

TEST_F(Reception, AGoodTcpFrameAfterAStaleOneInTheSameReadIsTaken) {
    // The sequence-2 frame is skipped and the next frame from the same read is taken, so a stale
    // first frame does not block a good one.
    reception.subProcessIPReceivedData(replyFrame('A', '2') + replyFrame('B', '3'), IntegrityOn);
    EXPECT_EQ(attempt.frame(), replyFrame('B', '3'));
}

TEST_F(Reception, FetchedTemplatesReachTheAuditLogAsTheirLengthOnly) {
    expect("****", "DFT");
    // A DFT reply with 696 filler characters is logged by length only. The serial count is two
    // less because the serial body lacks SOH and EOT.
    const QByteArray templateReply = replyFrame('A', '3', QByteArray(696, 'E'));
    reception.subProcessIPReceivedData(templateReply, IntegrityOn);
    reception.blnProcessRecievedData(templateReply, IntegrityOn);
    EXPECT_TRUE(attempt.replySettled());
    const QByteArray log = auditLog();
    EXPECT_FALSE(log.contains("EEEEEEEE"));
    EXPECT_TRUE(log.contains("IP packet Lenght =" + QByteArray::number(templateReply.size()) +
                             " Data=[template data, " + QByteArray::number(templateReply.size()) +
                             " characters]"));
    EXPECT_TRUE(log.contains("  Serial packet received CLOCK -> HOST [template data, " +
                             QByteArray::number(templateReply.size() - 2) + " characters]"));
}

} // namespace
