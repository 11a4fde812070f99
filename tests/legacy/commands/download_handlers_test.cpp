#include "handler_test_support.h"

#include "device_common/clocking_sink.h"
#include "legacy/commands/download_handlers.h"
#include "legacy/link/transfer_bounds.h"

namespace {

using kl::legacy::link::ReplyMeaning;
using kl::model::CommandCode;

constexpr CommandCode NoClear = 6;
constexpr CommandCode WithClear = 7;

const QString TransmissionFail = "Clock # 1.1 -   Transmission Fail: Terminated Download";

class DownloadHandlers : public kl::test::HandlerTest {
protected:
    // One reply to the request `code`, as the exchange hands it over.
    QString answer(CommandCode command, const QString& code, const QByteArray& payload) {
        requestCode = code;
        return reply(command, payload);
    }

    // The blocks "A1" ... and the clock's EOT, as replies to the download and its NBRs.
    QStringList blocksThenEnd(CommandCode command, int blocks) {
        QStringList lines;
        for (int block = 1; block <= blocks; ++block)
            lines << answer(command, block == 1 ? "DLC" : "NBR",
                            "A" + QByteArray::number(block) + "\r\n");
        lines << answer(command, "NBR", "EOT");
        return lines;
    }
    // The download's lines saved, the exchange sends the end transaction.
    void endTransactionSent() {
        transfer.takeLines();
        transfer.endTransactionGoes();
    }

    QStringList clockings(int blocks) {
        QStringList lines;
        for (int block = 1; block <= blocks; ++block)
            lines << "A" + QString::number(block);
        return lines;
    }
};

TEST_F(DownloadHandlers, BlocksAreJoinedInArrivalOrder) {
    EXPECT_EQ(answer(WithClear, "DLC", "A"), "Clock # 1.1 -   Received Block 1");
    EXPECT_EQ(answer(WithClear, "NBR", "B"), "Clock # 1.1 -   Received Block 2");
    EXPECT_EQ(transfer.text(), "AB");
    EXPECT_FALSE(last.endsExchange);
    EXPECT_EQ(learned.resyncHoldUntil.value_or(QDateTime()),
              kl::platform::Clock::now().addSecs(30));
}

TEST_F(DownloadHandlers, SlowDownloadWithoutClearIsAdvisedOnceAfterItsEnd) {
    const QStringList lines = blocksThenEnd(NoClear, 51);
    EXPECT_EQ(lines[50], "Clock # 1.1 -   Received Block 51");
    endTransactionSent();
    EXPECT_TRUE(dialogs.asked().empty());

    EXPECT_EQ(answer(NoClear, "ETP", "ACK"), "Clock # 1.1 -   Received ACK  Download Complete");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Slow downloading?");
    EXPECT_EQ(dialogs.asked()[0].text,
              "Kestrelink has noticed 'Download Clockings With No Clear' is taking a long time! "
              "\r\nWe suggest you use the 'Download Clockings' command instead to correct this "
              "problem.");
    EXPECT_EQ(learned.resyncHoldUntil.value_or(QDateTime()), kl::platform::Clock::now());
    endTransactionSent();
    answer(NoClear, "ETP", "ACK");
    EXPECT_EQ(dialogs.asked().size(), 1u);
}

TEST_F(DownloadHandlers, FiftyBlocksOrTheRepeatScheduleGiveNoAdvice) {
    blocksThenEnd(NoClear, 50);
    endTransactionSent();
    answer(NoClear, "ETP", "ACK");
    EXPECT_TRUE(dialogs.asked().empty());

    services.settings.RepeatEnabled = true;
    blocksThenEnd(NoClear, 60);
    endTransactionSent();
    answer(NoClear, "ETP", "ACK");
    EXPECT_TRUE(dialogs.asked().empty());
}

// At the clock's EOT the exchange ends with the download's lines, and the EOT's line waits
// for their save; only the acknowledged end transaction completes the download.
TEST_F(DownloadHandlers, TheClocksEotEndsTheExchangeWithItsLines) {
    const QStringList lines = blocksThenEnd(WithClear, 2);
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(transfer.takeLines(), clockings(2));
    EXPECT_EQ(last.meaning, ReplyMeaning::End);
    EXPECT_TRUE(last.endsExchange);
    EXPECT_FALSE(outcome.accepted);

    endTransactionSent();
    EXPECT_EQ(answer(WithClear, "ETP", "ACK"), "Clock # 1.1 -   Received ACK  Download Complete");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_EQ(last.meaning, ReplyMeaning::Ack);
    EXPECT_FALSE(transfer.endTransactionSent());
    EXPECT_TRUE(outcome.accepted);
}

// The lines as received, CR LF apart, blank ones left out. A line, or its CR LF, may run on
// into the next block; the last may end without one.
TEST_F(DownloadHandlers, TheDownloadHoldsEachLineAsReceived) {
    answer(WithClear, "DLC", "A1\r\n  \r\nA2");
    answer(WithClear, "NBR", "\r\nA3\r");
    answer(WithClear, "NBR", "\nA");
    answer(WithClear, "NBR", "4\r\n\r\nA5");
    answer(WithClear, "NBR", "EOT");
    EXPECT_EQ(transfer.takeLines(), clockings(5));
    EXPECT_TRUE(transfer.text().isEmpty());
}

// The exchange takes each reply's lines into its batch (LegacyExchange::nextBatch), and the
// download counts every line received, taken or not.
TEST_F(DownloadHandlers, EachReplysLinesAreTakenAndEveryLineIsCounted) {
    using kl::legacy::link::DownloadBatchLines;
    const QByteArray line = "0001.0002,I,1001,02/03/2026,08:00:00,,,,,,\r\n";
    answer(WithClear, "DLC", line.repeated(DownloadBatchLines - 1));
    EXPECT_EQ(transfer.takeLines().size(), DownloadBatchLines - 1);
    answer(WithClear, "NBR", line.repeated(2));
    EXPECT_EQ(transfer.takeLines().size(), 2);
    answer(WithClear, "NBR", line);
    EXPECT_EQ(transfer.takeLines().size(), 1);
    EXPECT_EQ(transfer.lineCount(), DownloadBatchLines + 2);
}

TEST_F(DownloadHandlers, ClockWithoutClockingsEndsWithNoLines) {
    EXPECT_EQ(answer(WithClear, "DLC", "EOT"), QString());
    EXPECT_TRUE(transfer.takeLines().isEmpty());
    EXPECT_EQ(last.meaning, ReplyMeaning::End);
}

// Once the end transaction has gone, any reply but ACK is a refused end transaction: it goes
// again (the exchange counts the attempts) and nothing of it is a clocking.
TEST_F(DownloadHandlers, RepliesToTheEndTransactionButAckAreNoClockings) {
    const struct {
        const char* reply;
        const char* line;
    } replies[] = {{"EOT", "  Received EOT"},
                   {"NACK", "  Received NACK"},
                   {"B1\r\n", "  End Transaction Not Acknowledged"}};
    for (const CommandCode command : {NoClear, WithClear}) {
        for (const auto& r : replies) {
            SCOPED_TRACE(std::to_string(command) + r.reply);
            blocksThenEnd(command, 2);
            endTransactionSent();

            EXPECT_EQ(answer(command, "ETP", r.reply), "Clock # 1.1 - " + QString(r.line));
            // Even a reply to a block request after the save is no new download.
            answer(command, "NBR", "EOT");

            EXPECT_TRUE(transfer.takeLines().isEmpty());
            EXPECT_TRUE(transfer.text().isEmpty());
            EXPECT_EQ(last.meaning, ReplyMeaning::Nack);
            EXPECT_FALSE(last.endsExchange);
            EXPECT_EQ(answer(command, "ETP", "ACK"),
                      "Clock # 1.1 -   Received ACK  Download Complete");
            EXPECT_TRUE(last.endsExchange);
        }
    }
}

// A clock that never ends its download is stopped at a bound, without the end transaction,
// so it keeps its clockings; the clock's result is a failure. The driver holds the download to
// them between batches; a batch takes many replies, so each reply is held to them too.
TEST_F(DownloadHandlers, ADownloadPastItsBoundsEndsWithoutEndTransaction) {
    const QByteArray line = "0001.0002,I,1001,02/03/2026,08:00:00,,,,,,\r\n";
    for (const CommandCode command : {NoClear, WithClear}) {
        SCOPED_TRACE(command);
        outcome.carriedOut = true;
        transfer = kl::legacy::link::IncomingTransfer(kl::platform::Clock::now().addSecs(3600));
        answer(command, "DLC", line);
        // The bound counts the download's records, those its batches handed over too.
        while (transfer.lineCount() < kl::device_common::ClockingSink::MaxRecords)
            transfer.takeLine(QString());
        transfer.takeLines();
        EXPECT_EQ(answer(command, "NBR", line),
                  "Clock # 1.1 -   Received Block 2  Clock Kept Sending Without Ending The "
                  "Transfer (more than 1000000 records): Terminated Download");
        EXPECT_EQ(
            outcome.reason,
            QStringLiteral("Clock Kept Sending Without Ending The Transfer (more than 1000000 "
                           "records)"));
        EXPECT_TRUE(last.endsExchange);
        EXPECT_EQ(last.meaning, ReplyMeaning::Refusal);
        EXPECT_TRUE(transfer.takeLines().isEmpty());
        EXPECT_FALSE(outcome.carriedOut);

        answer(command, "DLC", line);
        pinned.advance(std::chrono::hours(1));
        EXPECT_EQ(answer(command, "NBR", line), "Clock # 1.1 -   Received Block 2");
        pinned.advance(std::chrono::seconds(1));
        EXPECT_EQ(answer(command, "NBR", line),
                  "Clock # 1.1 -   Received Block 3  Clock Kept Sending Without Ending The "
                  "Transfer (past its time limit): Terminated Download");
        EXPECT_TRUE(transfer.takeLines().isEmpty());
    }
}

TEST_F(DownloadHandlers, RefusalsEndTheDownloadOrRepeatTheEndTransaction) {
    answer(WithClear, "DLC", "A1\r\n");
    outcome.carriedOut = true;
    EXPECT_EQ(answer(WithClear, "NBR", "NACK"), "Clock # 1.1 -   Received NACK");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_TRUE(transfer.text().isEmpty());
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_TRUE(transfer.takeLines().isEmpty());

    blocksThenEnd(NoClear, 1);
    endTransactionSent();
    EXPECT_EQ(answer(NoClear, "ETP", "NACK"), "Clock # 1.1 -   Received NACK");
    EXPECT_EQ(last.meaning, ReplyMeaning::Nack);
    EXPECT_FALSE(last.endsExchange);
}

TEST_F(DownloadHandlers, EmptyReplyEndsTheDownloadAndDropsItsBlocks) {
    answer(WithClear, "DLC", "A1\r\n");
    EXPECT_EQ(rawReply(WithClear, QByteArray()), TransmissionFail);
    EXPECT_TRUE(last.endsExchange);
    EXPECT_TRUE(transfer.text().isEmpty());
    EXPECT_EQ(transfer.blocks(), 0);
}

// A line's key is that of the line as an identity whatever it holds, letters beyond ASCII
// (whose UTF-8 is no longer the units narrowed) and long lines among them, and its marks count
// its commas, the characters its identity escapes and its control characters (C0, DEL, C1).
TEST(ClockingLineMarks, ALineIsKeyedAsItsIdentityAndItsMarksCounted) {
    const struct {
        QString line;
        qint32 commas;
        bool escapes;
        bool controls;
    } cases[] = {
        {"0001.0002,I,1001,02/03/2026,08:00:00,,,,,,", 10, false, false},
        {QString(), 0, false, false},
        {"Jos\u00e9,M\u00fcller|1", 1, true, false},
        {"a\\b", 0, true, false},
        {QString(300, u',') + "\u00e9", 300, false, false},
        {QString(300, u'x') + "|", 0, true, false},
        {"0001.0002,I,10\n01,02/03/2026", 3, false, true},
        {QString(40, u'~') + "\x7f" + QString(40, u' '), 0, false, true},
        {"\u0085" + QString(20, u'x'), 0, false, true},
        {QString(20, u'x') + "\u009f\u00a0", 0, false, true},
        {QString(20, u'x') + "\u00a0\u0100\u2028 ", 0, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.line.toStdString());
        const kl::legacy::commands::MarkedClockingLine marked =
            kl::legacy::commands::markClockingLine(each.line);
        EXPECT_EQ(marked.key, kl::device_common::identityKey(QByteArrayView(each.line.toUtf8())));
        EXPECT_EQ(marked.marks.commas, each.commas);
        EXPECT_EQ(marked.marks.escapes, each.escapes);
        EXPECT_EQ(marked.marks.controls, each.controls);
    }
}

} // namespace
