// A device that never ends its list and mixes in as much the download cannot use as it can
// (one new record in two answers, one new beside one it served before or one it cannot save)
// has its download ended by the allowance of what the download cannot use, within a count of
// blocks, uncleared past what was saved; and serving again first what an earlier download saved
// gives it no longer a download.
#include <gtest/gtest.h>

#include <string>

#include "device_common/clocking_download.h"
#include "export/export_fixture.h"
#include "scripted_download.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;
using Stage = DownloadReport::Stage;

// What a trickling device mixes in with each new record it makes up.
enum class Beside {
    // An answer of nothing.
    AnAnswerOfNothing,
    // One of the download's first records, served again.
    ARecordServedAgain,
    // A record it served before, which the source holds back from an answer of its own.
    ARecordHeldBack,
    // A new record the family keeps out of the export.
    AnOddRecord,
};

// A block gathers the device's answers: so many new records, each with what it mixes in.
constexpr int NewPerBlock = 20;

// The most new records a download of a device mixing in as much it cannot use as it can saves
// (the allowance's edge and a block or two past it), and the most answers it takes for them.
constexpr qsizetype MostSaved =
    FreeUnusablePerDownload * UsablePerUnusable / (UsablePerUnusable - 1) + 4 * NewPerBlock;
constexpr qint64 MostAnswers = 2 * MostSaved;

class TricklingSource final : public BlockSource {
public:
    // Its records are numbered from `firstCard` on, the `earlierRecords` an earlier download
    // saved first.
    TricklingSource(Beside beside, Clearing clearing, int firstCard, int earlierRecords = 0)
        : m_beside(beside), m_clearing(clearing), m_first(firstCard), m_earlier(earlierRecords) {}

    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        // Far past the end the rule allows: a download the rule does not end fails the test
        // rather than running on.
        if (answers > 2 * MostAnswers) {
            failure = u"the test's device gave up"_s;
            return Fetched::Failed;
        }
        // What an earlier download saved comes first, a block at a time.
        if (m_servedEarlier < m_earlier) {
            for (int at = 0; at < NewPerBlock && m_servedEarlier < m_earlier; ++at)
                block.records << record(++m_servedEarlier);
            ++answers;
            return Fetched::Block;
        }
        if (m_beside == Beside::AnAnswerOfNothing && m_nothingsDue > 0) {
            --m_nothingsDue;
            ++answers;
            return Fetched::Nothing;
        }
        makeBlock(block);
        answers += block.answers;
        return Fetched::Block;
    }

    ClearAnswer clear(const QList<SinkRecord>&) override {
        ++clears;
        return {true, {}};
    }
    bool clearsAfterLastBlock() const override { return requestsAfterLastBlock(m_clearing); }

    qint64 answers = 0;
    int clears = 0;

private:
    void makeBlock(FetchedBlock& block) {
        const bool first = m_made == 0;
        for (int at = 0; at < NewPerBlock; ++at) {
            block.records << record(m_earlier + ++m_made);
            if (m_beside == Beside::AnOddRecord) {
                block.records << record(-(m_earlier + m_made));
                block.records.last().rejectReason = u"no such date"_s;
            }
            if (m_beside == Beside::ARecordServedAgain && !first)
                block.records << record(m_earlier + 1 + at);
        }
        if (m_beside == Beside::ARecordHeldBack) {
            block.answers = NewPerBlock;
            block.heldBack = first ? 0 : NewPerBlock;
        }
        m_nothingsDue = NewPerBlock;
    }

    SinkRecord record(int number) const {
        const QString text = QString::number(number < 0 ? number - m_first : number + m_first);
        return {.identity = text, .line = u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(text)};
    }

    Beside m_beside;
    Clearing m_clearing;
    int m_first;
    int m_earlier;
    int m_servedEarlier = 0;
    int m_made = 0;
    int m_nothingsDue = 0;
};

class DownloadEndRuleTest : public test::ExportFixture {
protected:
    DownloadEndRuleTest() { useSlot(0, u"TXT"_s); }
};

TEST_F(DownloadEndRuleTest, ADeviceMixingInAsMuchItCannotUseAsItCanEndsItsDownload) {
    const struct {
        const char* name;
        Beside beside;
    } cases[] = {
        {"one new record in two answers", Beside::AnAnswerOfNothing},
        {"one new beside one served again", Beside::ARecordServedAgain},
        {"one new beside one held back", Beside::ARecordHeldBack},
        {"one new beside one odd", Beside::AnOddRecord},
    };
    int firstCard = 0;
    for (const auto& c : cases) {
        for (const Clearing clearing : {Clearing::EachBlock, Clearing::AfterLastBlock}) {
            // Each download's records are new to the pending record the ones before wrote.
            firstCard += 100'000;
            SCOPED_TRACE(std::string(c.name) +
                         (clearing == Clearing::EachBlock ? ", block by block" : ", after last"));
            test::TestRunSession session(app);
            // Each is the first download the rule ends: none before it lets it read further.
            forgetHowFarRuleEndedDownloadsRead(session->clock);
            TricklingSource source(c.beside, clearing, firstCard);
            const DownloadReport report = download(session, source, clearing);

            EXPECT_TRUE(report.failed(Stage::Ceiling)) << report.failure.toStdString();
            EXPECT_TRUE(report.failure.startsWith(
                u"the device kept serving what the download cannot save: "_s))
                << report.failure.toStdString();
            EXPECT_LE(source.answers, MostAnswers);
            EXPECT_LE(report.saved, MostSaved);
            // Each block saved is let go of, block by block; a clear after the last never goes.
            EXPECT_EQ(source.clears, clearing == Clearing::EachBlock ? report.blocks : 0);
        }
    }
}

// A device that served an endless trickle to a download before, which saved 3,000 records it
// held and what it made up behind them, and whose clears it answered without carrying them out,
// serves all of those again first: they count neither for nor against the next download, which
// ends within the same count of new records, and each record is exported once.
TEST_F(DownloadEndRuleTest, WhatAnEarlierDownloadSavedGivesATrickleNoLongerDownload) {
    test::TestRunSession earlier(app);
    TricklingSource backlog(Beside::AnAnswerOfNothing, Clearing::EachBlock, 0, 3'000);
    const DownloadReport first = download(earlier, backlog, Clearing::EachBlock);
    ASSERT_TRUE(first.failed(Stage::Ceiling)) << first.failure.toStdString();

    test::TestRunSession session(app);
    TricklingSource source(Beside::AnAnswerOfNothing, Clearing::EachBlock, 0, int(first.saved));
    const DownloadReport report = download(session, source, Clearing::EachBlock);

    EXPECT_TRUE(report.failed(Stage::Ceiling)) << report.failure.toStdString();
    EXPECT_EQ(report.repeated, first.saved);
    EXPECT_LE(report.saved, MostSaved);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s).count("\r\n"), first.saved + report.saved);
}

} // namespace
} // namespace kl::device_common
