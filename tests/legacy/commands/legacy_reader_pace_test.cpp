// A legacy clock, against the simulator, whose list holds a long row of one line between its
// ordinary clockings: how far each download the end rule ended reads counts from when the clock
// was last emptied, never from a time ahead of this computer's clock, and goes on from a note
// an earlier version wrote as that note promised.

#include <chrono>

#include <QFile>
#include <QTimeZone>

#include "device_common/clear_history.h"
#include "legacy/link/transfer_bounds.h"
#include "legacy_equal_lines_fixture.h"

namespace {

using kl::test::CheckTheClock;
using kl::test::clockingsRecorded;
using kl::test::LegacyEqualLinesTest;
using kl::test::numberedClockings;
using kl::test::promisedIn;
using kl::test::QuarterHour;
using kl::test::WithClear;

constexpr int CardRowFirst = 9'000;

// 300 ordinary clockings, a card left on a reader for `row` lines, and 300 more.
QString cardRowBetweenClockings(int row) {
    return numberedClockings(300, 20'000) + ',' + clockingsRecorded(row, 1, CardRowFirst) + ',' +
           numberedClockings(300, 30'000);
}

class LegacyReaderPaceTest : public LegacyEqualLinesTest {
protected:
    // The clock now holds `list` (two lines a block), the program knowing what it knew.
    void clockNowHolds(const QString& list) {
        sim.stop();
        ASSERT_TRUE(startSim(
            QString(R"({"clockingsPerBlock": 2, "clockings": [%1]})").arg(list).toLatin1()));
    }

    // Clearing downloads `wait` apart, the first `firstWait` on, until one reads the clock whole,
    // at most `downloads`: each the rule ends reads at least as far as the one before said the
    // next would (the first as far as `promised`), and no further than a batch of the clock's
    // answers beyond it. The number of the download that read it whole; 0 when none did.
    int downloadsToReadWhole(int downloads, std::chrono::seconds firstWait,
                             std::chrono::seconds wait, qint64 promised = 0) {
        for (int download = 1; download <= downloads; ++download) {
            SCOPED_TRACE(download);
            pinned.advance(download == 1 ? firstWait : wait);
            const kl::model::CommandOutcome outcome = run(WithClear);
            if (outcome.carriedOut)
                return download;
            const qint64 lines = kl::test::linesReadIn(outcome.reason).second;
            EXPECT_GE(lines, promised) << outcome.reason.toStdString();
            if (promised > 0) {
                EXPECT_LE(lines, promised + 2 * kl::legacy::link::DownloadBatchLines)
                    << outcome.reason.toStdString();
            }
            EXPECT_TRUE(outcome.reason.endsWith(CheckTheClock)) << outcome.reason.toStdString();
            promised = promisedIn(outcome.reason, wait.count());
            EXPECT_GT(promised, lines) << outcome.reason.toStdString();
        }
        return 0;
    }

    // The export holds the 600 ordinary clockings once and the card's line `row` times, besides
    // `others` more lines.
    void expectRowExported(int row, qsizetype others) {
        expectExported(600 + 1 + others, [row](const QString& line) {
            return line.section(',', 2, 2).toInt() == CardRowFirst ? row : 1;
        });
    }
};

// A clock emptied by a download, on which a card then lay on a reader for 20,000 lines between
// ordinary clockings over the next six hours: downloads a quarter of an hour apart or a minute
// apart read it whole within five, and empty the clock.
TEST_F(LegacyReaderPaceTest, ACardRowRecordedSinceTheClockWasEmptiedIsReadWholeWithinFiveRuns) {
    constexpr int Row = 20'000;
    for (const qint64 apart : {QuarterHour, qint64(60)}) {
        SCOPED_TRACE(apart);
        startClock(2, numberedClockings(5, 40'000));
        ASSERT_TRUE(run(WithClear).carriedOut);
        clockNowHolds(cardRowBetweenClockings(Row));

        EXPECT_GE(downloadsToReadWhole(5, std::chrono::hours(6), std::chrono::seconds(apart)), 1);
        expectRowExported(Row, 5);
        expectEmptied();
        sim.stop();
    }
}

// A clock new to the program holding a card row of 5,000 lines between ordinary clockings, whose
// first download ran while this computer's clock was three days ahead: the downloads after it, at
// the right time a quarter of an hour apart, read it whole within five, and the time ahead is
// said once.
TEST_F(LegacyReaderPaceTest, ADownloadWhileThePcClockRanAheadHoldsNoLaterDownloadBack) {
    constexpr int Row = 5'000;
    startClock(2, cardRowBetweenClockings(Row));
    pinned.advance(std::chrono::days(3));
    EXPECT_FALSE(run(WithClear).carriedOut);
    pinned.advance(-std::chrono::days(3));

    EXPECT_GE(downloadsToReadWhole(4, std::chrono::seconds(QuarterHour),
                                   std::chrono::seconds(QuarterHour)),
              1);
    expectRowExported(Row, 0);
    qsizetype said = 0;
    for (kl::test::FakeRunSession& ran : sessions)
        said += ran.reporter().auditLines.filter("ahead of this computer's clock").size();
    EXPECT_EQ(said, 1);
}

// A clock emptied six hours ago, whose card row of 12,000 lines an earlier version was reading,
// noting its download of 2,000 lines five minutes ago in its own form: the downloads after the
// update, five minutes apart, read twice as far each as that version promised, say how far the
// next reads as it then does, and read the clock whole by the third, as that version would have.
TEST_F(LegacyReaderPaceTest, AnEarlierVersionsNoteGoesOnAsItPromised) {
    constexpr int Row = 12'000;
    startClock(2, cardRowBetweenClockings(Row));
    const QString record = kl::device_common::PendingRecord(clockTable[0]).path();
    const QDateTime now = kl::platform::Clock::nowUtc();
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kl::device_common::ClearHistory::clearedLine(now.addSecs(-6 * 3600)) +
               kl::device_common::ClearHistory::listedLine(now.addSecs(-6 * 3600)) + "\\@" +
               QByteArray::number(now.toSecsSinceEpoch() - 300) + ":ruleended:2000\n");
    file.close();

    EXPECT_GE(downloadsToReadWhole(3, std::chrono::seconds(0), std::chrono::seconds(5 * 60),
                                   kl::device_common::FurtherEachDownload * 2'000),
              1);
    expectRowExported(Row, 0);
}

} // namespace
