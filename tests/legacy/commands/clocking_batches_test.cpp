// The legacy exchange's clocking download a batch at a time (LegacyExchange::nextBatch), with the
// program's download handlers, against the legacy clock simulator: what each batch holds, what
// the clock is asked meanwhile, and how a transfer that ends without the clock's EOT says why.

#include "legacy_branch_fixture.h"

#include "legacy/link/command_catalogue.h"
#include "legacy/link/transfer_bounds.h"

namespace {

using kl::legacy::link::ClockingBatch;
using kl::legacy::link::DownloadBatchLines;
using Kind = ClockingBatch::Kind;

constexpr kl::model::CommandCode WithClear = 7;

// `count` clockings of cards from 20000 on.
QStringList clockingLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString("0001.0002,I,%1,20/09/2024,08:00:00,,,,,,").arg(20'000 + i);
    return lines;
}

// A clock holding `lines`, 300 to a block, and the scenario's `knobs` (JSON members, each
// followed by a comma).
QByteArray clockHolding(const QStringList& lines, const QString& knobs = {}) {
    return QString(R"({"clockingsPerBlock": 300, %1 "clockings": ["%2"]})")
        .arg(knobs, lines.join(R"(",")"))
        .toLatin1();
}

class ClockingBatches : public kl::test::LegacyBranchTest {
protected:
    ClockingBatches() {
        // No daylight-saving request ahead of the download.
        services.settings.RepeatEnabled = true;
        download.command = WithClear;
        download.clockLabel = "1.2";
    }

    kl::legacy::link::LegacyExchange& exchange = legacyLink.exchange();

    // The clearing download of clock 0 (site 1, clock 2), as its branch starts it.
    void startDownload() {
        const kl::legacy::link::CatalogueRow* row = kl::legacy::link::catalogueRow(WithClear);
        services.flags.CommsBusy = true;
        kl::test::FakeRunSession& session =
            sessions.emplace_back(services, clockTable, 0, WithClear);
        exchange.startDownload(download, row->Direction, row->WireCode, row->FollowOnCode, "0001",
                               "0002", session->deadline);
    }

    kl::legacy::link::CommandInHand download;
};

// 10,000 lines at 300 a block: a batch is the first 14 blocks that make DownloadBatchLines
// lines, and the exchange asks nothing more of the clock until the next batch is asked for;
// the last batch comes with the clock's EOT, after which nothing is asked but the end
// transaction.
TEST_F(ClockingBatches, TheLinesComeABatchAtATimeThenTheEnd) {
    const QStringList held = clockingLines(10'000);
    ASSERT_TRUE(startSim(clockHolding(held)));
    addClock("2");
    startDownload();

    const struct {
        Kind kind;
        qsizetype from;
        qsizetype count;
        qsizetype requests;
    } expected[] = {
        {Kind::Lines, 0, 4'200, 14},
        {Kind::Lines, 4'200, 4'200, 28},
        // 34 blocks, and the EOT that answers the request after the last.
        {Kind::End, 8'400, 1'600, 35},
        {Kind::End, 0, 0, 35},
    };
    // 14 blocks of 300 lines are the fewest that make a batch.
    ASSERT_EQ((DownloadBatchLines + 299) / 300, 14);
    for (const auto& batch : expected) {
        SCOPED_TRACE(batch.from);
        const ClockingBatch got = exchange.nextBatch();
        EXPECT_EQ(got.kind, batch.kind);
        EXPECT_EQ(got.lines, held.mid(batch.from, batch.count));
        EXPECT_EQ(received().size(), batch.requests);
    }
    EXPECT_EQ(received().filter(" DLC ").size(), 1);
    EXPECT_TRUE(received().filter(" ETP ").isEmpty());

    EXPECT_TRUE(exchange.sendEndTransaction());
    EXPECT_EQ(received().last(), "0001.0002 ETP ");
    EXPECT_TRUE(exchange.outcome().accepted);
}

// A transfer that ends without the clock's EOT, after a batch was handed over: the lines
// received since are dropped (the clock keeps them, as no end transaction goes), and the batch
// says why, in the words the command's result gives.
TEST_F(ClockingBatches, ATransferThatEndsWithoutTheEotSaysWhy) {
    const struct {
        const char* name;
        const char* knobs;
        // Batches handed over before the transfer ends.
        int batches;
        const char* failure;
    } cases[] = {
        {"NACK", R"("replies": {"NBR": [{"times": 18}, {"payload": "NACK"}]},)", 1,
         "the clock refused the command (it answered NACK)"},
        {"silent", R"("replies": {"NBR": [{"times": 18}, {"silent": true}]},)", 1,
         "no answer within 1 s"},
        {"bare LF", R"("lineEnd": "LF",)", 0,
         "Reply Is No Clocking Text (a line feed without its carriage return)"},
    };
    addClock("2");
    clockTable[0].TimeoutSeconds = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim(clockHolding(clockingLines(6'000), c.knobs)));
        startDownload();

        for (int handedOver = 0; handedOver < c.batches; ++handedOver) {
            const ClockingBatch batch = exchange.nextBatch();
            EXPECT_EQ(batch.kind, Kind::Lines);
            EXPECT_EQ(batch.lines.size(), 4'200);
        }
        const ClockingBatch batch = exchange.nextBatch();
        EXPECT_EQ(batch.kind, Kind::Failed);
        EXPECT_TRUE(batch.lines.isEmpty());
        EXPECT_EQ(batch.failure, c.failure);
        EXPECT_EQ(exchange.outcome().reason, c.failure);
        EXPECT_FALSE(exchange.outcome().carriedOut);
        sim.stop();
    }
}

// STOP between two requests of a batch: the batch ends as stopped, without its lines, and the
// clock is asked nothing more.
TEST_F(ClockingBatches, StopEndsTheBatchInHandWithoutItsLines) {
    ASSERT_TRUE(startSim(clockHolding(clockingLines(6'000))));
    addClock("2");
    int replies = 0;
    QObject::connect(&details, &kl::legacy::commands::DetailsDispatch::replyReceived, [&] {
        if (++replies == 16)
            services.flags.StopRequested = true;
    });
    startDownload();

    EXPECT_EQ(exchange.nextBatch().kind, Kind::Lines);
    const ClockingBatch stopped = exchange.nextBatch();
    EXPECT_EQ(stopped.kind, Kind::Stopped);
    EXPECT_TRUE(stopped.lines.isEmpty());
    EXPECT_EQ(received().size(), 16);
    EXPECT_EQ(exchange.nextBatch().kind, Kind::Stopped);
    EXPECT_EQ(received().size(), 16);
}

} // namespace
