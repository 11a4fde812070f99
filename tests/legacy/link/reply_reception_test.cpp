#include <gtest/gtest.h>

#include "comms/link_program_views.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/link/legacy_clock_frame.h"
#include "legacy/link/reply_reception.h"
#include "legacy/link/reply_timeout.h"
#include "link_test_support.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_handler_context.h"

using kl::legacy::commands::DetailsDirection;
using kl::legacy::commands::DetailsDispatch;
using kl::legacy::link::ReplyReception;
using kl::legacy::link::ReplyTimeout;
using kl::test::replyFrame;

namespace {

constexpr bool IntegrityOn = true;
constexpr bool IntegrityOff = false;

// Frame position 18 holds 'A', position 19 the sequence digit '3' of the request just sent.
const QByteArray Frame = replyFrame('A', '3');

// Received text as the audit log shows it: control characters as "<hh>".
QByteArray escaped(const QByteArray& text) {
    QByteArray shown;
    for (const char c : text)
        shown += (c >= 0 && c < 0x20) ? "<" + QByteArray::number(c, 16).rightJustified(2, '0') + ">"
                                      : QByteArray(1, c);
    return shown;
}

class Reception : public ::testing::Test {
protected:
    Reception() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        link.ClockLabel = "1.1";
        link.CurrentCommand = 13;
        link.SequenceDigit = 3;
        link.NetworkFailure = true;
        timeout.start(noExchange);
        link.TimeoutTicks = 2;
    }

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9))};
    kl::state::AppContext app;
    kl::test::FakeClockTable clocks;
    kl::test::RecordingServices services;
    // The status handler's stand-in reads the result word at positions 20 to 22.
    kl::test::TestHandlerContext handlerContext{app};
    kl::legacy::link::LinkSession& link = handlerContext.link();
    DetailsDispatch details{handlerContext.context(),
                            {{13, kl::legacy::commands::plainHandler(
                                      [](const kl::legacy::commands::HandlerContext&,
                                         QString& result, QByteArray& reply, DetailsDirection) {
                                          result = QStringLiteral("Status ") +
                                                   QString::fromLatin1(reply.mid(19, 3));
                                          return true;
                                      })}}};
    kl::test::TestFamilyServices family{app};
    kl::comms::LinkProgressLines progress{app};
    ReplyTimeout timeout{family.services(), link, progress, clocks, services};
    kl::legacy::link::ExchangeSession noExchange;
    ReplyReception reception{family.services(), link, progress, clocks, details, timeout};
};

TEST_F(Reception, SerialFrameSplitOverThreeDeliveriesIsInterpretedOnce) {
    EXPECT_TRUE(reception.blnProcessRecievedData("junk" + Frame.first(6), IntegrityOn));
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame.sliced(6, 12), IntegrityOn));
    EXPECT_FALSE(link.SendFinished);
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame.sliced(18), IntegrityOn));

    EXPECT_EQ(app.messageLog.text(), "14:05:09 Clock # 1.1 - Status ACK\r\n");
    EXPECT_TRUE(link.SendFinished);
    EXPECT_FALSE(link.NetworkFailure);
    EXPECT_EQ(link.TimeoutTicks, 0);
    EXPECT_FALSE(timeout.isRunning());
    EXPECT_EQ(clocks.watchdogReloads, 1);
    EXPECT_TRUE(auditLog().contains("  Serial packet received CLOCK -> HOST " +
                                    escaped(kl::test::replyBody(Frame))));
}

TEST_F(Reception, SerialFrameForAnotherRequestIsDroppedAndTheTimeOutGoesOn) {
    EXPECT_TRUE(reception.blnProcessRecievedData(replyFrame('A', '5'), IntegrityOn));
    EXPECT_FALSE(link.SendFinished);
    EXPECT_TRUE(link.NetworkFailure);
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_EQ(link.TimeoutTicks, 2);
    EXPECT_TRUE(app.messageLog.text().isEmpty());
    // A good checksum still sets the echo character, whatever the sequence check says.
    EXPECT_EQ(link.EchoChar, "5");
}

TEST_F(Reception, WithoutTheIntegrityCheckAnyGoodSerialFrameIsAccepted) {
    EXPECT_TRUE(reception.blnProcessRecievedData(replyFrame('A', '5'), IntegrityOff));
    EXPECT_TRUE(link.SendFinished);
    EXPECT_FALSE(link.NetworkFailure);
    EXPECT_EQ(app.messageLog.text(), "14:05:09 Clock # 1.1 - Status ACK\r\n");
}

TEST_F(Reception, SerialFrameWithABadChecksumEndsTheAttemptWithoutAReply) {
    QByteArray corrupted = Frame;
    corrupted[20] = 'X';
    EXPECT_TRUE(reception.blnProcessRecievedData(corrupted, IntegrityOn));
    EXPECT_TRUE(link.SendFinished);
    EXPECT_TRUE(link.NetworkFailure);
    EXPECT_TRUE(timeout.isRunning());
    EXPECT_TRUE(app.messageLog.text().isEmpty());
    EXPECT_EQ(clocks.watchdogReloads, 0);
    EXPECT_EQ(link.EchoChar, "0");
}

TEST_F(Reception, SerialSequencePositionWithoutADigitIsAReportedFailure) {
    EXPECT_FALSE(reception.blnProcessRecievedData(replyFrame('A', 'x'), IntegrityOn));
    EXPECT_FALSE(link.SendFinished);
    EXPECT_TRUE(auditLog().contains("Error 13 in frmComms:\r\nType mismatch"));
}

TEST_F(Reception, TcpFrameIsKeptForTheTransportNotInterpreted) {
    reception.subProcessIPReceivedData(Frame.first(9), IntegrityOn);
    EXPECT_FALSE(link.TcpReplyDone);
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_TRUE(link.TcpReplyDone);
    EXPECT_FALSE(link.TcpReplyRejected);
    EXPECT_EQ(link.TcpReplyFrame, Frame);
    EXPECT_TRUE(app.messageLog.text().isEmpty());
    EXPECT_EQ(clocks.watchdogReloads, 1);
    EXPECT_TRUE(auditLog().contains("IP packet Lenght =" + QByteArray::number(Frame.size()) +
                                    " Data=" + escaped(Frame)));
}

TEST_F(Reception, TcpFrameWithoutEtxIsRepairedAndAccepted) {
    QByteArray withoutEtx = Frame;
    withoutEtx.remove(withoutEtx.indexOf('\x03'), 1);
    reception.subProcessIPReceivedData(withoutEtx, IntegrityOn);
    EXPECT_TRUE(link.TcpReplyDone);
    EXPECT_EQ(link.TcpReplyFrame, Frame);
}

TEST_F(Reception, TcpFrameWithABadChecksumEndsTheWaitAsRejected) {
    link.TcpReplyFrame = "old";
    QByteArray corrupted = Frame;
    corrupted[20] = 'X';
    reception.subProcessIPReceivedData(corrupted, IntegrityOn);
    EXPECT_TRUE(link.TcpReplyDone);
    EXPECT_TRUE(link.TcpReplyRejected);
    EXPECT_TRUE(link.TcpReplyFrame.isEmpty());
}

TEST_F(Reception, TcpFrameForAnotherRequestIsDroppedAndTheWaitGoesOn) {
    reception.subProcessIPReceivedData(replyFrame('A', '5'), IntegrityOn);
    EXPECT_FALSE(link.TcpReplyDone);
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_EQ(link.TcpReplyFrame, Frame);
}

TEST_F(Reception, TwoTcpFramesInOneDeliveryGiveTheFirst) {
    reception.subProcessIPReceivedData(Frame + replyFrame('B', '3'), IntegrityOn);
    EXPECT_EQ(link.TcpReplyFrame, Frame);
    EXPECT_EQ(link.EchoChar, "A");
}

TEST_F(Reception, OverlongTcpFrameIsLoggedAndDropped) {
    reception.subProcessIPReceivedData("\x01" + QByteArray(15'999, 'x'), IntegrityOn);
    EXPECT_FALSE(link.TcpReplyDone);
    EXPECT_TRUE(auditLog().contains("IP Rx way too long!"));
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_EQ(link.TcpReplyFrame, Frame);
}

// A flood ends the attempt; only its length reaches the audit log.
TEST_F(Reception, TcpDeliveryBeyondTheReceiveLoopsReachIsAReportedFailure) {
    reception.subProcessIPReceivedData(Frame + QByteArray(32'768 - Frame.size(), 'x'), IntegrityOn);
    EXPECT_TRUE(link.TcpReplyDone);
    EXPECT_TRUE(link.TcpReplyRejected);
    EXPECT_TRUE(auditLog().contains("IP packet Lenght =32768\r\n"));
    EXPECT_FALSE(auditLog().contains("xxxx"));
    EXPECT_TRUE(auditLog().contains("Error 6 in frmComms:ipSocket_OnReceive()\r\nOverflow"));
}

TEST_F(Reception, EchoCharacterComesFromPosition19OnSerialAnd18OnTcp) {
    reception.blnProcessRecievedData(Frame, IntegrityOn);
    EXPECT_EQ(link.EchoChar, "3");
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_EQ(link.EchoChar, "A");
}

// The echo character comes only from a whole frame and must be one printable character.
TEST_F(Reception, EchoCharacterIsTakenOnlyWhenPrintableFromAWholeFrame) {
    reception.subProcessIPReceivedData(replyFrame('\x05', '3'), IntegrityOn);
    EXPECT_EQ(link.EchoChar, "0");
    reception.subProcessIPReceivedData(replyFrame('B', '3'), IntegrityOn);
    EXPECT_EQ(link.EchoChar, "B");
}

TEST_F(Reception, AReplyFromAnotherClockIsRefused) {
    kl::legacy::link::ExchangeSession session;
    reception.expectReplyTo(
        kl::legacy::link::buildLegacyClockFrame("0001", "0003", 3, "0", "STA", ""), session);
    reception.subProcessIPReceivedData(Frame, IntegrityOn);
    EXPECT_TRUE(link.TcpReplyRejected);
    EXPECT_TRUE(link.TcpReplyFrame.isEmpty());
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame, IntegrityOn));
    EXPECT_TRUE(link.NetworkFailure);
    EXPECT_TRUE(app.messageLog.text().isEmpty());
}

TEST_F(Reception, ASerialFrameRepeatedForOneRequestIsTakenOnce) {
    EXPECT_TRUE(reception.blnProcessRecievedData(Frame + Frame, IntegrityOn));
    EXPECT_EQ(app.messageLog.text(), "14:05:09 Clock # 1.1 - Status ACK\r\n");
}

TEST_F(Reception, AGoodTcpFrameAfterAStaleOneInTheSameReadIsTaken) {
    reception.subProcessIPReceivedData(replyFrame('A', '2') + replyFrame('B', '3'), IntegrityOn);
    EXPECT_EQ(link.TcpReplyFrame, replyFrame('B', '3'));
}

TEST_F(Reception, FetchedTemplatesReachTheAuditLogAsTheirLengthOnly) {
    link.ReplyMnemonic = "DFT";
    const QByteArray templateReply = replyFrame('A', '3', QByteArray(696, 'E'));
    reception.subProcessIPReceivedData(templateReply, IntegrityOn);
    reception.blnProcessRecievedData(templateReply, IntegrityOn);
    EXPECT_TRUE(link.TcpReplyDone);
    const QByteArray log = auditLog();
    EXPECT_FALSE(log.contains("EEEEEEEE"));
    EXPECT_TRUE(log.contains("IP packet Lenght =" + QByteArray::number(templateReply.size()) +
                             " Data=[template data, " + QByteArray::number(templateReply.size()) +
                             " characters]"));
    EXPECT_TRUE(log.contains("  Serial packet received CLOCK -> HOST [template data, " +
                             QByteArray::number(templateReply.size() - 2) + " characters]"));
}

} // namespace
