#include "handler_test_support.h"

#include "legacy/commands/download_handlers.h"

namespace {

using kl::legacy::link::ReplyMeaning;
using kl::model::CommandCode;

constexpr CommandCode NoClear = 6;
constexpr CommandCode WithClear = 7;

const QString TransmissionFail = "Clock # 1.1 -   Transmission Fail: Terminated Download";

class DownloadHandlers : public kl::test::HandlerTest {
protected:
    // The clock whose clockings are downloaded.
    DownloadHandlers() { app.ClockTable.emplace_back(); }

    // One reply to the request `code`, as the exchange hands it over.
    QString answer(CommandCode command, const QString& code, const QByteArray& payload) {
        app.run.ReplyMnemonic = code;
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

    QString clockings(int blocks) {
        QString text;
        for (int block = 1; block <= blocks; ++block)
            text += "A" + QString::number(block) + "\r\n";
        return text;
    }
};

TEST_F(DownloadHandlers, BlocksAreJoinedInArrivalOrder) {
    EXPECT_EQ(answer(WithClear, "DLC", "A"), "Clock # 1.1 -   Received Block 1");
    EXPECT_EQ(answer(WithClear, "NBR", "B"), "Clock # 1.1 -   Received Block 2");
    EXPECT_EQ(session.DownloadBuffer, "AB");
    EXPECT_FALSE(session.ExchangeDone);
    EXPECT_EQ(app.run.ResyncHoldTime, kl::platform::Clock::now().addSecs(30));
}

TEST_F(DownloadHandlers, SlowDownloadWithoutClearIsAdvisedOnceAfterItsEnd) {
    const QStringList lines = blocksThenEnd(NoClear, 51);
    EXPECT_EQ(lines[50], "Clock # 1.1 -   Received Block 51");
    EXPECT_EQ(lines[51], "Clock # 1.1 -   Received EOT  51 clockings saved");
    EXPECT_EQ(writers.exported, QStringList{clockings(51)});
    EXPECT_TRUE(dialogs.asked().empty());

    EXPECT_EQ(answer(NoClear, "ETP", "ACK"), "Clock # 1.1 -   Received ACK  Download Complete");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Slow downloading?");
    EXPECT_EQ(dialogs.asked()[0].text,
              "Kestrelink has noticed 'Download Clockings With No Clear' is taking a long time! "
              "\r\nWe suggest you use the 'Download Clockings' command instead to correct this "
              "problem.");
    EXPECT_FALSE(app.run.SlowDownloadFlag);
    EXPECT_EQ(app.run.ResyncHoldTime, kl::platform::Clock::now());
}

TEST_F(DownloadHandlers, FiftyBlocksOrTheRepeatScheduleGiveNoAdvice) {
    blocksThenEnd(NoClear, 50);
    answer(NoClear, "ETP", "ACK");
    EXPECT_TRUE(dialogs.asked().empty());

    app.settings.RepeatEnabled = true;
    blocksThenEnd(NoClear, 60);
    answer(NoClear, "ETP", "ACK");
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(app.run.SlowDownloadFlag);
}

TEST_F(DownloadHandlers, SavedClockingsLetTheEndTransactionFollow) {
    const QStringList lines = blocksThenEnd(WithClear, 2);
    EXPECT_EQ(lines.last(),
              "Clock # 1.1 -   Received EOT: Clock Memory Cleared  2 clockings saved");
    EXPECT_EQ(writers.exported, QStringList{clockings(2)});
    EXPECT_EQ(writers.archived, QStringList{clockings(2)});
    EXPECT_EQ(session.LastReply, ReplyMeaning::End);
    EXPECT_TRUE(session.DownloadSaved);
    EXPECT_FALSE(session.ExchangeDone);

    EXPECT_EQ(answer(WithClear, "ETP", "ACK"), "Clock # 1.1 -   Received ACK  Download Complete");
    EXPECT_TRUE(session.ExchangeDone);
    EXPECT_EQ(session.LastReply, ReplyMeaning::Ack);
    EXPECT_FALSE(session.DownloadSaved);
    EXPECT_TRUE(session.Outcome.accepted);
}

// From the save of a clearing download its end transaction goes out whatever STOP says; the
// clock's ACK completes the download. A download without clear clears nothing, so STOP keeps
// its effect.
TEST_F(DownloadHandlers, ASavedClearingDownloadHoldsStopOffUntilItsAck) {
    app.flags.StopRequested = true;
    blocksThenEnd(NoClear, 1);
    EXPECT_TRUE(app.flags.stopTakesEffect());
    answer(NoClear, "ETP", "ACK");
    blocksThenEnd(WithClear, 2);
    EXPECT_FALSE(app.flags.stopTakesEffect());
    EXPECT_EQ(writers.cleared, (QList<bool>{false, true}));
    answer(WithClear, "ETP", "ACK");
    EXPECT_TRUE(session.ExchangeDone);
}

// The sink gets the lines as received, CR LF apart, blank ones left out.
// A line, or its CR LF, may run on into the next block.
TEST_F(DownloadHandlers, TheBlockHoldsEachLineAsReceived) {
    answer(WithClear, "DLC", "A1\r\n  \r\nA2");
    answer(WithClear, "NBR", "\r\nA3\r");
    answer(WithClear, "NBR", "\nA");
    answer(WithClear, "NBR", "4\r\n\r\nA5");
    answer(WithClear, "NBR", "EOT");
    EXPECT_EQ(writers.exported, QStringList{"A1\r\nA2\r\nA3\r\nA4\r\nA5\r\n"});
}

TEST_F(DownloadHandlers, TheResultLineCountsTheLinesTheExportRejected) {
    writers.rejected = 2;
    EXPECT_EQ(blocksThenEnd(WithClear, 1).last(),
              "Clock # 1.1 -   Received EOT: Clock Memory Cleared  0 clockings saved  2 clocking "
              "line(s) rejected, kept in Rejected_Transactions.txt");
    EXPECT_EQ(session.Outcome.rejectedClockings, 2);
    answer(WithClear, "ETP", "ACK");
    EXPECT_EQ(blocksThenEnd(NoClear, 1).last(),
              "Clock # 1.1 -   Received EOT  0 clockings saved  2 clocking line(s) rejected, kept "
              "in Rejected_Transactions.txt");
}

TEST_F(DownloadHandlers, ClockWithoutClockingsHandsOverAnEmptyText) {
    EXPECT_EQ(answer(WithClear, "DLC", "EOT"),
              "Clock # 1.1 -   Received EOT: Clock Memory Cleared  0 clockings saved");
    EXPECT_EQ(writers.exported, QStringList{QString()});
    EXPECT_EQ(session.LastReply, ReplyMeaning::End);
    EXPECT_TRUE(session.DownloadSaved);
}

TEST_F(DownloadHandlers, UnexportedClockingsEndTheDownloadWithoutEndTransaction) {
    const struct {
        const char* name;
        CommandCode command;
        QString line;
    } cases[] = {
        {"Clear", WithClear, TransmissionFail},
        {"NoClear", NoClear,
         "Clock # 1.1 -   Received EOT  Transmission Fail: Terminated Download"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writers.exportSucceeds = false;
        session.Outcome.accepted = false;
        session.Outcome.carriedOut = true;
        EXPECT_EQ(blocksThenEnd(c.command, 1).last(), c.line);
        EXPECT_EQ(session.LastReply, ReplyMeaning::Refusal);
        EXPECT_FALSE(session.DownloadSaved);
        EXPECT_TRUE(session.ExchangeDone);
        EXPECT_TRUE(session.DownloadBuffer.isEmpty());
        EXPECT_FALSE(session.Outcome.accepted);
        EXPECT_FALSE(session.Outcome.carriedOut);
    }
}

// The export is the record: a failed archive copy is told and fails the clock's result, but
// the end transaction still follows, or every later download would export them again.
TEST_F(DownloadHandlers, AFailedArchiveCopyIsToldButTheEndTransactionFollows) {
    writers.archiveSucceeds = false;
    session.Outcome.carriedOut = true;
    EXPECT_EQ(blocksThenEnd(WithClear, 1).last(),
              "Clock # 1.1 -   Received EOT: Clock Memory Cleared  1 clocking saved  Archive Copy "
              "Failed");
    EXPECT_EQ(session.LastReply, ReplyMeaning::End);
    EXPECT_TRUE(session.DownloadSaved);
    EXPECT_FALSE(session.ExchangeDone);
    EXPECT_FALSE(session.Outcome.carriedOut);
    EXPECT_EQ(writers.exported, QStringList{clockings(1)});
    EXPECT_TRUE(auditLog().contains("The archive copy of the downloaded clockings failed"));
}

// After the save, any reply to the end transaction but ACK is a refused end transaction:
// it goes again (the exchange counts the attempts) and nothing is written a second time.
TEST_F(DownloadHandlers, RepliesToTheEndTransactionButAckSaveNothingAgain) {
    const struct {
        const char* reply;
        const char* line;
    } replies[] = {{"EOT", "  Received EOT"},
                   {"NACK", "  Received NACK"},
                   {"B1\r\n", "  End Transaction Not Acknowledged"}};
    for (const CommandCode command : {NoClear, WithClear}) {
        for (const auto& r : replies) {
            SCOPED_TRACE(std::to_string(command) + r.reply);
            writers.exported.clear();
            session.DownloadSaved = false;
            blocksThenEnd(command, 2);
            session.EtpAttempts = 1;

            EXPECT_EQ(answer(command, "ETP", r.reply), "Clock # 1.1 - " + QString(r.line));
            // Even a reply to a block request after the save is no new download.
            answer(command, "NBR", "EOT");

            EXPECT_EQ(writers.exported, QStringList{clockings(2)});
            EXPECT_EQ(session.LastReply, ReplyMeaning::Nack);
            EXPECT_TRUE(session.DownloadSaved);
            EXPECT_FALSE(session.ExchangeDone);
            EXPECT_EQ(session.EtpAttempts, 1);
            EXPECT_TRUE(session.DownloadBuffer.isEmpty());
            EXPECT_EQ(answer(command, "ETP", "ACK"),
                      "Clock # 1.1 -   Received ACK  Download Complete");
            EXPECT_TRUE(session.ExchangeDone);
        }
    }
}

// A clock that never ends its download is stopped at a bound, without the end transaction,
// so it keeps its clockings; the clock's result is a failure.
TEST_F(DownloadHandlers, ADownloadPastItsBoundsEndsWithoutEndTransaction) {
    using kl::legacy::link::MaxDownloadBlocks;
    const QByteArray line = "0001.0002,I,1001,02/03/2026,08:00:00,,,,,,\r\n";
    for (const CommandCode command : {NoClear, WithClear}) {
        SCOPED_TRACE(command);
        session.Outcome.carriedOut = true;
        session.DownloadDeadline = kl::platform::Clock::now().addSecs(3600);
        answer(command, "DLC", line);
        session.DownloadBlockCount = MaxDownloadBlocks - 1;
        EXPECT_EQ(answer(command, "NBR", line), "Clock # 1.1 -   Received Block 100000");
        EXPECT_EQ(answer(command, "NBR", line),
                  "Clock # 1.1 -   Received Block 100001  Download Limit Reached (100000 "
                  "blocks): Terminated Download");
        EXPECT_TRUE(session.ExchangeDone);
        EXPECT_EQ(session.LastReply, ReplyMeaning::Refusal);
        EXPECT_FALSE(session.DownloadSaved);
        EXPECT_FALSE(session.Outcome.carriedOut);

        answer(command, "DLC", line);
        // The lines held so far share one text: the bound counts records, not characters.
        session.DownloadLines = QStringList(kl::device_common::ClockingSink::MaxRecords,
                                            QString::fromLatin1(line.chopped(2)));
        EXPECT_EQ(answer(command, "NBR", line),
                  "Clock # 1.1 -   Received Block 2  Download Limit Reached (1000000 records): "
                  "Terminated Download");
        EXPECT_EQ(session.Outcome.reason,
                  QStringLiteral("Download Limit Reached (1000000 records)"));
        EXPECT_TRUE(session.DownloadLines.isEmpty());

        answer(command, "DLC", line);
        pinned.advance(std::chrono::hours(1));
        EXPECT_EQ(answer(command, "NBR", line), "Clock # 1.1 -   Received Block 2");
        pinned.advance(std::chrono::seconds(1));
        EXPECT_EQ(answer(command, "NBR", line),
                  "Clock # 1.1 -   Received Block 3  Download Limit Reached (time): Terminated "
                  "Download");
        EXPECT_TRUE(writers.exported.isEmpty());
    }
    const QDateTime now = kl::platform::Clock::now();
    EXPECT_EQ(kl::legacy::link::downloadDeadline(now, 0), now.addSecs(3600));
    EXPECT_EQ(kl::legacy::link::downloadDeadline(now, 5), now.addSecs(5 * 3600));
}

TEST_F(DownloadHandlers, RefusalsEndTheDownloadOrRepeatTheEndTransaction) {
    answer(WithClear, "DLC", "A1\r\n");
    session.Outcome.carriedOut = true;
    EXPECT_EQ(answer(WithClear, "NBR", "NACK"), "Clock # 1.1 -   Received NACK");
    EXPECT_TRUE(session.ExchangeDone);
    EXPECT_TRUE(session.DownloadBuffer.isEmpty());
    EXPECT_FALSE(session.Outcome.carriedOut);
    EXPECT_TRUE(writers.exported.isEmpty());

    blocksThenEnd(NoClear, 1);
    EXPECT_EQ(answer(NoClear, "ETP", "NACK"), "Clock # 1.1 -   Received NACK");
    EXPECT_EQ(session.LastReply, ReplyMeaning::Nack);
    EXPECT_TRUE(session.DownloadSaved);
    EXPECT_FALSE(session.ExchangeDone);
    EXPECT_EQ(writers.exported.size(), 1);
}

TEST_F(DownloadHandlers, EmptyReplyEndsTheDownloadAndDropsItsBlocks) {
    answer(WithClear, "DLC", "A1\r\n");
    EXPECT_EQ(rawReply(WithClear, QByteArray()), TransmissionFail);
    EXPECT_TRUE(session.ExchangeDone);
    EXPECT_TRUE(session.DownloadBuffer.isEmpty());
    EXPECT_EQ(session.DownloadBlockCount, 0);
}

} // namespace
