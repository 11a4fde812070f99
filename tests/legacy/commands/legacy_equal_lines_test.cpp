// A legacy clock, against the simulator, whose list holds equal lines: a clock's own copies, in a
// row or apart, are read whole and the clock emptied, within one download or a few; a clock that
// goes round its list or serves one line for ever still ends every download by the rule.

#include <algorithm>
#include <functional>

#include <QRegularExpression>

#include "device_common/download_verdict.h"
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

// A clock whose reader records every badge twice, three, four or five times, holds each clocking
// as equal lines in a row: thousands of them, one or two lines a block, are read whole in one
// download, every copy reaching the export, and the clock is emptied.
TEST_F(LegacyEqualLinesTest, AClockHoldingEachClockingSeveralTimesIsReadWholeAndEmptied) {
    const struct {
        const char* name;
        int clockings;
        int copies;
        int perBlock;
    } cases[] = {
        {"3,000 twice, 2 lines a block", 3'000, 2, 2},
        {"3,000 twice, 1 line a block", 3'000, 2, 1},
        {"1,500 three times, 1 line a block", 1'500, 3, 1},
        {"3,000 four times, 2 lines a block", 3'000, 4, 2},
        {"2,500 four times, 1 line a block", 2'500, 4, 1},
        {"2,000 five times, 2 lines a block", 2'000, 5, 2},
        {"2,000 five times, 1 line a block", 2'000, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startClock(c.perBlock, clockingsRecorded(c.copies, c.clockings));
        const qsizetype before = received().size();
        const kl::model::CommandOutcome outcome = run(WithClear);

        EXPECT_TRUE(outcome.carriedOut) << outcome.reason.toStdString();
        expectExported(c.clockings, [&c](const QString&) { return c.copies; });
        EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
        expectEmptied();
        sim.stop();
    }
}

// A clock holding 1,500 clockings each twice and then 3,000 single ones, whose first download
// stops short midway (the clock falls silent past the time-out, or STOP): each clocking that
// download saved comes first in the next one, its copy behind it, and the next download reads on
// to the end of the list, saves every copy and single clocking the first did not, nothing twice,
// and empties the clock.
TEST_F(LegacyEqualLinesTest,
       DoubledClockingsBeforeSingleOnesAreReadWholeAfterADownloadStoppedShort) {
    const struct {
        const char* name;
        QString replies;
        // STOP as this reply of the first download comes (0: no STOP).
        int stopAt;
    } cases[] = {
        // Two lines a block: the first batch, of the first 2,048 replies, holds every doubled
        // clocking and 1,096 single ones; the 2,400th reply is in the second.
        {"falls silent",
         R"("replies": {"NBR": [{"times": 2399}, {"silent": true, "times": 3}, {}]},)", 0},
        {"STOP", {}, 2'400},
    };
    // The doubled clockings are of cards below 20,000.
    const auto copiesOf = [](const QString& line) {
        return line.section(',', 2, 2).toInt() < 20'000 ? 2 : 1;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startClock(2, clockingsRecorded(2, 1'500) + ',' + numberedClockings(3'000, 20'000),
                   c.replies);
        const qsizetype before = received().size();
        EXPECT_FALSE(runStoppedShort(c.stopAt).carriedOut);
        EXPECT_EQ(exportedCount(), 2'596);
        expectReadWholeByTheNext(before, 4'500, copiesOf);
        sim.stop();
    }
}

// A clock holding 2,500 clockings each four or five times in a row, whose first download stops
// short after more than a thousand of them (the clock falls silent past the time-out, or STOP):
// the next download meets those as saved before, their copies behind them, reads on to the end
// of the list, saves every copy the first did not, nothing twice, and empties the clock.
TEST_F(LegacyEqualLinesTest, ClockingsHeldFourOrFiveTimesAreReadWholeAfterADownloadStoppedShort) {
    const struct {
        const char* name;
        int copies;
        int perBlock;
        QString replies;
        // STOP as this reply of the first download comes (0: no STOP).
        int stopAt;
    } cases[] = {
        {"four times, 2 lines a block, falls silent", 4, 2,
         R"("replies": {"NBR": [{"times": 2399}, {"silent": true, "times": 3}, {}]},)", 0},
        {"five times, 2 lines a block, STOP", 5, 2, {}, 5'000},
        {"four times, 1 line a block, STOP", 4, 1, {}, 4'800},
        {"five times, 1 line a block, falls silent", 5, 1,
         R"("replies": {"NBR": [{"times": 9999}, {"silent": true, "times": 3}, {}]},)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startClock(c.perBlock, clockingsRecorded(c.copies, 2'500), c.replies);
        const qsizetype before = received().size();
        EXPECT_FALSE(runStoppedShort(c.stopAt).carriedOut);
        // More than the thousand answers that once held back a copy each were saved.
        EXPECT_GT(exportedCount(), 1'000);
        expectReadWholeByTheNext(before, 2'500, [&c](const QString&) { return c.copies; });
        sim.stop();
    }
}

// A clock whose list ends behind more copies than one download reads before the rule may end it:
// a reader that fired twenty times for each of 400 badges, at a line a block; a card left on a
// reader, one badge 5,000 times in a row and then 500 clockings, at two lines a block; two
// readers interleaving their badges five times each, for 500 pairs, at a line a block. A
// download the rule ends says how far it read, what waits behind a row of one line, and that the
// next reads further: downloaded every quarter of an hour, within three downloads every clocking
// is in the export as often as the clock held it, and the clock is emptied.
TEST_F(LegacyEqualLinesTest, AListThatEndsIsReadWholeWithinThreeDownloadsWhateverItsCopies) {
    QStringList interleaved;
    for (int pair = 0; pair < 500; ++pair) {
        for (int copy = 0; copy < 5; ++copy)
            interleaved << numberedClockings(1, 10'000 + 2 * pair)
                        << numberedClockings(1, 10'001 + 2 * pair);
    }
    const auto cardOf = [](const QString& line) {
        return line.section(',', 2, 2).toInt();
    };
    const struct {
        const char* name;
        QString list;
        int perBlock;
        qsizetype lines;
        std::function<int(const QString&)> copiesOf;
        // What the first download says waits behind a row of one line.
        QString waits;
    } cases[] = {
        {"400 clockings twenty times, 1 line a block",
         clockingsRecorded(20, 400),
         1,
         400,
         [](const QString&) { return 20; },
         {}},
        {"a card left on a reader, 2 lines a block",
         clockingsRecorded(5'000, 1, 9'000) + ',' + numberedClockings(500, 20'000), 2, 501,
         [&](const QString& line) { return cardOf(line) == 9'000 ? 5'000 : 1; },
         R"(; one clocking line came \d+ times in a row \(a card left on a reader\?\), and 0 )"
         R"(other lines followed it as far as the download read)"},
        {"two readers interleaving, 1 line a block",
         interleaved.join(','),
         1,
         1'000,
         [](const QString&) { return 5; },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startClock(c.perBlock, c.list);
        const qsizetype before = received().size();
        kl::model::CommandOutcome outcome;
        qint64 promised = 0;
        for (int download = 1; download <= 3 && !outcome.carriedOut; ++download) {
            SCOPED_TRACE(download);
            if (download > 1)
                pinned.advance(std::chrono::seconds(QuarterHour));
            outcome = run(WithClear);
            if (outcome.carriedOut)
                break;
            // Ended by the rule: how far it read, what waits, and that the next reads further
            // than this one, at least as far as the one before promised.
            const qint64 lines = kl::test::linesReadIn(outcome.reason).second;
            ASSERT_GT(lines, 0) << outcome.reason.toStdString();
            EXPECT_GE(lines, promised);
            promised = promisedIn(outcome.reason, QuarterHour);
            EXPECT_GT(promised, lines) << outcome.reason.toStdString();
            EXPECT_TRUE(outcome.reason.endsWith(CheckTheClock)) << outcome.reason.toStdString();
            if (download == 1 && !c.waits.isEmpty()) {
                EXPECT_TRUE(QRegularExpression(c.waits).match(outcome.reason).hasMatch())
                    << outcome.reason.toStdString();
            }
        }
        EXPECT_TRUE(outcome.carriedOut) << outcome.reason.toStdString();
        expectExported(c.lines, c.copiesOf);
        EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
        expectEmptied();
        sim.stop();
    }
}

// A clock going round its list without ending it, downloaded and cleared every quarter of an
// hour: a list of ten at a line a block, a list of 1,000 at two. Each run ends by the rule, says
// how far it read, that the clock goes round its list and that every download ends so (check the
// clock), and puts it on the alarm list; no run reads further than the first.
TEST_F(LegacyEqualLinesTest, AListGoingRoundCostsEveryRunWhatTheFirstDid) {
    const struct {
        const char* name;
        int clockings;
        int perBlock;
    } cases[] = {
        {"ten at a line a block", 10, 1},
        {"1,000 at two lines a block", 1'000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startClock(c.perBlock, numberedClockings(c.clockings), R"("neverEnds": true,)");
        qint64 first = 0;
        for (int runNumber = 1; runNumber <= 5; ++runNumber) {
            SCOPED_TRACE(runNumber);
            const RuleEnded ended = runEndedByTheRule(std::chrono::seconds(QuarterHour));
            const QString& reason = ended.outcome.reason;

            first = runNumber == 1 ? ended.lines : first;
            EXPECT_LE(ended.lines, first);
            EXPECT_LE(ended.requests, first / c.perBlock + 10);
            EXPECT_TRUE(reason.contains("(the clock going round its list?)"))
                << reason.toStdString();
            EXPECT_TRUE(reason.endsWith(kl::device_common::SavedStayOnClockUnreached + "; " +
                                        kl::device_common::RuleEndsEveryDownload))
                << reason.toStdString();
            ASSERT_TRUE(ended.outcome.download && ended.outcome.download->counts);
            EXPECT_EQ(ended.outcome.download->counts->saved, runNumber == 1 ? c.clockings : 0);
        }
        expectExported(c.clockings, [](const QString&) { return 1; });
        sim.stop();
    }
}

// A clock that serves one line for ever, which no download tells from a card left on a reader,
// two lines a block, downloaded and cleared every minute: each run reads as far as the one before
// said, and says how far the next reads, which is never further than twice the first read and
// the lines readers could have added since at the pace it states; ten runs on, no run has read
// more than that, and each said to check the clock and put it on the alarm list.
TEST_F(LegacyEqualLinesTest, OneLineForEverCostsEveryRunNoMoreThanReadersCouldAdd) {
    constexpr qint64 Minute = 60;
    const QString line = R"(0001.0002,I,99999,20/09/2024,08:00:00,,,,,,\r\n)";
    const QString forEver = QString(R"({"payload": "%1"})").arg(line.repeated(2));
    startClock(2, numberedClockings(1),
               QString(R"("replies": {"DLC": [%1], "NBR": [%1]},)").arg(forEver));
    qint64 first = 0;
    qint64 promised = 0;
    for (int runNumber = 1; runNumber <= 10; ++runNumber) {
        SCOPED_TRACE(runNumber);
        const RuleEnded ended = runEndedByTheRule(std::chrono::seconds(runNumber > 1 ? Minute : 0));
        const QString& reason = ended.outcome.reason;

        first = runNumber == 1 ? ended.lines : first;
        // As far as promised, and no further than a batch of the clock's answers beyond it.
        EXPECT_GE(ended.lines, promised);
        EXPECT_LE(ended.lines,
                  std::max(first, promised) + 2 * kl::legacy::link::DownloadBatchLines);
        EXPECT_LE(ended.requests, ended.lines / 2 + 10);
        promised = promisedIn(reason, Minute);
        const qint64 readersCouldAdd = kl::device_common::FurtherEachDownload * first +
                                       kl::device_common::ReaderLinesASecond * runNumber * Minute;
        EXPECT_GT(promised, 0) << reason.toStdString();
        EXPECT_LE(promised, readersCouldAdd) << reason.toStdString();
        EXPECT_TRUE(reason.endsWith(CheckTheClock)) << reason.toStdString();
    }
}

// A clock whose list is two thirds lines that are no clocking, each of its 2,000 clockings
// followed by two: the first download ends by the rule after its first batch, and says that the
// clockings saved come again with the next download, which passes over what the first kept aside
// and reads the list whole, so the clock is emptied.
TEST_F(LegacyEqualLinesTest, AListMostlyKeptAsideIsReadWholeByTheNextDownloadAsPromised) {
    QStringList list;
    for (int card = 0; card < 2'000; ++card) {
        list << numberedClockings(1, 10'000 + card);
        for (int odd = 0; odd < 2; ++odd)
            list << QString(R"("0001.0002,I,%1,20/09/2024,08:00:00,,,,,,,,odd")")
                        .arg(50'000 + 2 * card + odd);
    }
    startClock(10, list.join(','));
    const kl::model::CommandOutcome first = run(WithClear);

    EXPECT_FALSE(first.carriedOut);
    EXPECT_TRUE(first.reason.startsWith("the device kept serving what the download cannot save"))
        << first.reason.toStdString();
    EXPECT_TRUE(first.reason.endsWith("; " + kl::device_common::SavedStayOnClock))
        << first.reason.toStdString();
    const qsizetype before = received().size();
    run(WithClear);
    EXPECT_EQ(exportedCount(), 2'000);
    EXPECT_EQ(received().mid(before).filter(" ETP ").size(), 1);
    expectEmptied();
}

// A clock that serves one line for ever, from its first answer or after a thousand lines of its
// own, a line or two a block: the copies behind the line's first keep no download going, which
// ends uncleared once a thousand answers in a row brought nothing new, within the answers its
// lines took, as many again for the copies a batch may take as the clock's own, and those. Its
// words count what the clock served, in this download and the next, which reads further: the
// blocks in a row that brought no new clocking, the lines read, and the line's row.
TEST_F(LegacyEqualLinesTest, AClockServingOneLineForEverEndsItsDownloadSoon) {
    const QString line = R"(0001.0002,I,99999,20/09/2024,08:00:00,,,,,,\r\n)";
    const struct {
        const char* name;
        int lines;
        int perBlock;
    } cases[] = {
        {"from its first answer, 1 line a block", 0, 1},
        {"from its first answer, 2 lines a block", 0, 2},
        {"after 1,000 lines, 1 line a block", 1'000, 1},
        {"after 1,000 lines, 2 lines a block", 1'000, 2},
    };
    const QRegularExpression words(
        "^the device kept answering without new clockings: (\\d+) blocks in a row brought none; "
        "the download read (\\d+) clocking lines; one clocking line came (\\d+) times in a row ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString forEver = QString(R"({"payload": "%1"})").arg(line.repeated(c.perBlock));
        const QString replies =
            c.lines == 0 ? QString(R"("replies": {"DLC": [%1], "NBR": [%1]},)").arg(forEver)
                         : QString(R"("replies": {"NBR": [{"times": %1}, %2]},)")
                               .arg(c.lines / c.perBlock - 1)
                               .arg(forEver);
        startClock(c.perBlock, numberedClockings(std::max(c.lines, 1)), replies);
        for (int download = 1; download <= 2; ++download) {
            SCOPED_TRACE(download);
            const qsizetype before = received().size();
            const kl::model::CommandOutcome outcome = run(WithClear);

            const QStringList requests = received().mid(before);
            EXPECT_FALSE(outcome.carriedOut);
            EXPECT_TRUE(requests.filter(" ETP ").isEmpty());
            if (download == 1) {
                EXPECT_LE(requests.size(), (2 * c.lines + 3) / c.perBlock +
                                               kl::device_common::MaxFruitlessBlocksInARow + 10);
            }
            const QRegularExpressionMatch said = words.match(outcome.reason);
            ASSERT_TRUE(said.hasMatch()) << outcome.reason.toStdString();
            // Every request of the download brought a block; the clock's own lines took the
            // first of them (the next download's first block holds the first of them, as the
            // clock serves the line for ever from its second answer on then), the line for ever
            // the rest, the first of its copies new in the first download; the next saved before
            // every line it met, so none of its blocks brought a new clocking.
            const qint64 blocks = requests.filter(QRegularExpression(" (DLC|NBR) ")).size();
            const qint64 ownBlocks = c.lines == 0 ? 0 : (download == 1 ? c.lines / c.perBlock : 1);
            const qint64 rowBlocks = blocks - ownBlocks;
            EXPECT_EQ(said.captured(1).toLongLong(), download == 1 ? rowBlocks - 1 : blocks);
            EXPECT_EQ(said.captured(2).toLongLong(), blocks * c.perBlock);
            EXPECT_EQ(said.captured(3).toLongLong(), rowBlocks * c.perBlock);
        }
        sim.stop();
    }
}

} // namespace
