// The download driver's contract against scripted sources of every clearing kind: what it
// saves, what it has cleared and when, how STOP, a failed fetch, a failed save and a failed
// clear at each step end it, and what its report says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "device_common/clocking_download.h"
#include "device_common/download_verdict.h"
#include "device_common/pending_record.h"
#include "export/export_fixture.h"
#include "scripted_source.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;
using Ending = DownloadReport::Ending;
using Stage = DownloadReport::Stage;

struct Expected {
    Ending ending;
    Stage failedAt;
    qsizetype saved;
    std::vector<qsizetype> clears;
    // A clear of saved records that STOP broke off or kept from going out.
    bool clearUnconfirmed = false;
};

struct Case {
    const char* name;
    Script script;
    Expected expected;
};

class ClockingDownloadTest : public test::ExportFixture,
                             public ::testing::WithParamInterface<Case> {
protected:
    ClockingDownloadTest() { useSlot(0, u"TXT"_s); }
};

TEST_P(ClockingDownloadTest, KeepsItsContract) {
    const Case& c = GetParam();
    test::TestRunSession session(app);
    ScriptedSource source(app, c.script, session->cancel);
    const DownloadReport report = download(session, source, c.script.clearing);
    const Expected& expected = c.expected;

    EXPECT_EQ(report.ending, expected.ending);
    if (expected.ending == Ending::Failed) {
        EXPECT_EQ(report.failedAt, expected.failedAt) << report.failure.toStdString();
    }
    EXPECT_EQ(report.saved, expected.saved);
    EXPECT_EQ(dataFile(u"Transactions.txt"_s).count("\r\n"), expected.saved);
    EXPECT_EQ(source.clears, expected.clears);
    EXPECT_EQ(report.clearUnconfirmed, expected.clearUnconfirmed);
    // Told of every block it had saved or refused, and of none after the first refused.
    const qsizetype savedBlocks = expected.saved / RecordsPerBlock;
    ASSERT_GE(qsizetype(source.told.size()), savedBlocks);
    for (qsizetype at = 0; at < qsizetype(source.told.size()); ++at)
        EXPECT_EQ(source.told[at], at < savedBlocks) << "block " << at + 1;
    EXPECT_EQ(report.blocks, qint32(source.told.size()));
    // What failed says why.
    if (expected.ending == Ending::Failed) {
        EXPECT_FALSE(report.failure.isEmpty());
    }
}

// The scripted device, whose clear also takes the clock's pending record away and leaves a folder
// in its place, as a disk that refuses the record's next write would.
class PendingRecordLostInTheClear final : public BlockSource {
public:
    PendingRecordLostInTheClear(ScriptedSource& device, const QString& pendingRecord)
        : m_device(device), m_pendingRecord(pendingRecord) {}

    Fetched fetch(FetchedBlock& block, qsizetype saved, QString& failure) override {
        return m_device.fetch(block, saved, failure);
    }
    ClearAnswer clear(const QList<SinkRecord>& block) override {
        QFile::rename(m_pendingRecord, m_pendingRecord + u".away"_s);
        QDir().mkdir(m_pendingRecord);
        return m_device.clear(block);
    }

private:
    ScriptedSource& m_device;
    QString m_pendingRecord;
};

// Every block saved and cleared, but the note of the clear cannot be written: the download is not
// carried out, names the pending record and the system's reason, and is the alarm's.
class ClockingDownloadNoteTest : public test::ExportFixture {
protected:
    ClockingDownloadNoteTest() { useSlot(0, u"TXT"_s); }
};

TEST_F(ClockingDownloadNoteTest, AClearThePendingRecordCannotNoteIsNotCarriedOut) {
    const Script script{.clearing = Clearing::EachBlock, .blocks = 1};
    test::TestRunSession session(app);
    ScriptedSource device(app, script, session->cancel);
    const QString pendingRecord = PendingRecord(session->clock).path();
    PendingRecordLostInTheClear source(device, pendingRecord);
    const DownloadReport report = download(session, source, Clearing::EachBlock);

    EXPECT_TRUE(report.complete());
    EXPECT_TRUE(
        report.notOnDisk.startsWith(u"The pending record could not note the clock's clear: "_s))
        << report.notOnDisk.toStdString();
    EXPECT_TRUE(report.notOnDisk.contains(pendingRecord)) << report.notOnDisk.toStdString();
    const model::DownloadVerdict verdict = downloadVerdict(report);
    EXPECT_FALSE(verdict.carriedOut);
    EXPECT_EQ(verdict.payrollFault, report.notOnDisk);
}

constexpr Ending Complete = Ending::Complete;
constexpr Ending Stopped = Ending::Stopped;
constexpr Ending Failed = Ending::Failed;
constexpr Clearing EachBlock = Clearing::EachBlock;
constexpr Clearing AfterLast = Clearing::AfterLastBlock;
constexpr Clearing NotClearing = Clearing::None;
constexpr Clearing EndRequest = Clearing::EndRequest;
// The stage of a download that did not fail, which the report leaves as it was.
constexpr Stage Unused = Stage::Opening;

INSTANTIATE_TEST_SUITE_P(
    Sources, ClockingDownloadTest,
    ::testing::Values(
        // Whole downloads.
        Case{"EachBlockComplete", {.clearing = EachBlock}, {Complete, Unused, 6, {2, 2, 2}}},
        Case{"AfterLastComplete", {.clearing = AfterLast}, {Complete, Unused, 6, {0}}},
        Case{"NotClearingComplete", {.clearing = NotClearing}, {Complete, Unused, 6, {}}},
        Case{"AfterLastEmpty", {.clearing = AfterLast, .blocks = 0}, {Complete, Unused, 0, {}}},
        // STOP between blocks: what was saved stays saved; nothing more is fetched, and a
        // device that clears after its last block is not cleared.
        Case{"EachBlockStoppedBetweenBlocks",
             {.clearing = EachBlock, .stopAfterBlock = 1},
             {Stopped, Unused, 2, {2}}},
        Case{"AfterLastStoppedBetweenBlocks",
             {.clearing = AfterLast, .stopAfterBlock = 2},
             {Stopped, Unused, 4, {}}},
        Case{"NotClearingStoppedBetweenBlocks",
             {.clearing = NotClearing, .stopAfterBlock = 1},
             {Stopped, Unused, 2, {}}},
        // STOP during a fetch breaks it off: no failure of the device's.
        Case{"EachBlockStoppedInFetch",
             {.clearing = EachBlock, .stopInFetch = 2},
             {Stopped, Unused, 2, {2}}},
        Case{"AfterLastStoppedInFetch",
             {.clearing = AfterLast, .stopInFetch = 3},
             {Stopped, Unused, 4, {}}},
        // STOP during a clear breaks it off: the download ends there, stopped, its clear not
        // confirmed; a block whose answer came is saved whole first, whatever STOP says.
        Case{"EachBlockStoppedInClear",
             {.clearing = EachBlock, .stopInClear = 1},
             {Stopped, Unused, 2, {2}, true}},
        Case{"EachBlockStoppedInLastClear",
             {.clearing = EachBlock, .stopInClear = 3},
             {Stopped, Unused, 6, {2, 2, 2}, true}},
        Case{"EachBlockStoppedAsABlockComes",
             {.clearing = EachBlock, .stopAfterFetch = 2},
             {Stopped, Unused, 4, {2, 2}, true}},
        Case{"AfterLastStoppedInClear",
             {.clearing = AfterLast, .stopInClear = 1},
             {Stopped, Unused, 6, {0}, true}},
        Case{"AfterLastStoppedAsTheLastBlockComes",
             {.clearing = AfterLast, .stopAfterFetch = 3},
             {Stopped, Unused, 6, {0}, true}},
        // A failed fetch at every step.
        Case{"EachBlockFetchFailsFirst",
             {.clearing = EachBlock, .failFetch = 1},
             {Failed, Stage::Fetching, 0, {}}},
        Case{"EachBlockFetchFailsLater",
             {.clearing = EachBlock, .failFetch = 3},
             {Failed, Stage::Fetching, 4, {2, 2}}},
        Case{"AfterLastFetchFailsLater",
             {.clearing = AfterLast, .failFetch = 2},
             {Failed, Stage::Fetching, 2, {}}},
        Case{"NotClearingFetchFailsLater",
             {.clearing = NotClearing, .failFetch = 2},
             {Failed, Stage::Fetching, 2, {}}},
        // A device claiming more than one download takes is not followed: the download's own
        // ceiling, not the device's words, ends it before the first fetch.
        Case{"ClaimPastTheCeiling",
             {.clearing = EachBlock, .claims = 2'000'000'000},
             {Failed, Stage::Ceiling, 0, {}}},
        // A failed save at every step: never cleared; what was saved before is, by a device
        // that clears after its last block.
        Case{"EachBlockSaveFailsFirst",
             {.clearing = EachBlock, .failSave = 1},
             {Failed, Stage::Saving, 0, {}}},
        Case{"EachBlockSaveFailsLater",
             {.clearing = EachBlock, .failSave = 2},
             {Failed, Stage::Saving, 2, {2}}},
        Case{"AfterLastSaveFailsFirst",
             {.clearing = AfterLast, .failSave = 1},
             {Failed, Stage::Saving, 0, {}}},
        Case{"AfterLastSaveFailsLast",
             {.clearing = AfterLast, .failSave = 3},
             {Failed, Stage::Saving, 4, {0}}},
        Case{"NotClearingSaveFailsLater",
             {.clearing = NotClearing, .failSave = 2},
             {Failed, Stage::Saving, 2, {}}},
        // A failed clear at every step ends the download there.
        Case{"EachBlockClearFailsFirst",
             {.clearing = EachBlock, .failClear = 1},
             {Failed, Stage::Clearing, 2, {2}}},
        Case{"EachBlockClearFailsLast",
             {.clearing = EachBlock, .failClear = 3},
             {Failed, Stage::Clearing, 6, {2, 2, 2}}},
        Case{"AfterLastClearFails",
             {.clearing = AfterLast, .failClear = 1},
             {Failed, Stage::Clearing, 6, {0}}},
        // A download that does not clear ends the device's transfer with its request after the
        // last block, and makes none after STOP between blocks. What STOP broke off of that
        // request is no failure of the device's, and no clear left unconfirmed.
        Case{"EndRequestComplete", {.clearing = EndRequest}, {Complete, Unused, 6, {0}}},
        Case{"EndRequestStoppedBetweenBlocks",
             {.clearing = EndRequest, .stopAfterBlock = 2},
             {Stopped, Unused, 4, {}}},
        Case{"EndRequestStoppedInIt",
             {.clearing = EndRequest, .stopInClear = 1},
             {Stopped, Unused, 6, {0}}},
        Case{"EndRequestRefused",
             {.clearing = EndRequest, .failClear = 1},
             {Failed, Stage::Clearing, 6, {0}}},
        // Answers with no record, short of the ceiling, end nothing; a device that keeps
        // answering with none, or with too little for its answers, ends the download there,
        // failed, and is not cleared of what it has not sent.
        Case{"EachBlockAnswersWithNothingAWhile",
             {.clearing = EachBlock, .nothingFrom = 2, .nothingFor = MaxFruitlessBlocksInARow - 1},
             {Complete, Unused, 6, {2, 2, 2}}},
        Case{"EachBlockAnswersWithNothingAWhileBeforeEachBlock",
             {.clearing = EachBlock, .nothingBeforeEach = 100},
             {Complete, Unused, 6, {2, 2, 2}}},
        Case{"EachBlockAnswersWithNothingLongBeforeEachBlock",
             {.clearing = EachBlock, .blocks = 1'000, .nothingBeforeEach = 999},
             {Failed, Stage::Ceiling, 2, {2}}},
        Case{"AfterLastAnswersWithNothingLongBeforeEachBlock",
             {.clearing = AfterLast, .blocks = 1'000, .nothingBeforeEach = 999},
             {Failed, Stage::Ceiling, 2, {}}},
        Case{"EachBlockAnswersWithNothingForEver",
             {.clearing = EachBlock, .nothingFrom = 2},
             {Failed, Stage::Ceiling, 2, {2}}},
        Case{"AfterLastAnswersWithNothingForEver",
             {.clearing = AfterLast, .nothingFrom = 2},
             {Failed, Stage::Ceiling, 2, {}}},
        Case{"EndRequestAnswersWithNothingForEver",
             {.clearing = EndRequest, .nothingFrom = 1},
             {Failed, Stage::Ceiling, 0, {}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class EmptyAnswersTest : public test::ExportFixture {
protected:
    EmptyAnswersTest() { useSlot(0, u"TXT"_s); }
};

// A device that never ends its list is asked no more than its ceilings allow: one that never
// serves a record no more than the answers in a row that bring nothing new; one that serves a
// block of two records after 999 answers of nothing, one whose blocks repeat far more than they
// bring, and one that serves only records kept aside, no more than the allowance of what the
// download cannot use; one whose blocks take many answers no more than the answers allowed for
// the records it brought; and the download says which, and how far a download of a device that
// lets go of nothing before its end of list read. Each is the first download the rule ends.
TEST_F(EmptyAnswersTest, EndTheDownloadAtTheirCeiling) {
    const struct {
        const char* name;
        Script script;
        int answers;
        const char* failure;
    } cases[] = {
        {"nothing for ever",
         {.clearing = Clearing::AfterLastBlock, .nothingFrom = 1},
         MaxFruitlessBlocksInARow,
         "the device kept answering without new clockings: 1000 blocks in a row brought none; "
         "the download read 0 clocking lines"},
        {"999 answers of nothing before each block",
         {.clearing = Clearing::AfterLastBlock, .blocks = 1'000, .nothingBeforeEach = 999},
         FreeUnusablePerDownload + 3,
         "the device kept serving what the download cannot save: 1002 repeats, records kept "
         "aside or answers with nothing new, against 2 clockings saved; the download read 2 "
         "clocking lines"},
        // Two new records and nine served again in every block: fewer than the answers in a
        // row that bring little allow.
        {"each block repeats far more than it brings",
         {.clearing = Clearing::EachBlock, .blocks = 100'000, .servedAgainEach = 9},
         129,
         "the device kept serving what the download cannot save: 1136 repeats, records kept "
         "aside or answers with nothing new, against 256 clockings saved"},
        // Two new records in every block, both kept out of the export: no block brings little,
        // nor too little for its answers. (Numbered past the records of the cases before.)
        {"every record kept aside",
         {.clearing = Clearing::AfterLastBlock,
          .blocks = 10'000,
          .firstBlock = 100'000,
          .keptAside = true},
         FreeUnusablePerDownload / 2 + 1,
         "the device kept serving what the download cannot save: 1002 repeats, records kept "
         "aside or answers with nothing new, against 0 clockings saved; the download read 1002 "
         "clocking lines"},
        // Two new records and three served again in every block (its first 128 blocks' records
        // saved by the cases before, which count neither way), or three held back by the
        // source, which count once an answer.
        {"each block repeats more than it brings",
         {.clearing = Clearing::EachBlock, .blocks = 100'000, .servedAgainEach = 3},
         438,
         "the device kept serving what the download cannot save: 1310 repeats, records kept "
         "aside or answers with nothing new, against 618 clockings saved"},
        // The first block's records the cases before saved: no new clockings, as the words
        // count them, so it starts their row, one before the rule's.
        {"each block holds back more than it brings",
         {.clearing = Clearing::AfterLastBlock, .blocks = 100'000, .heldBackEach = 3},
         MaxFruitlessBlocksInARow + 1,
         "the device kept answering with what it served before: 1001 blocks in a row brought "
         "fewer new clockings than they repeated; the download read 5002 clocking lines"},
        // Each block of two new records took 25 answers: 12.5 a record, more than a record
        // allows.
        {"each block takes many answers",
         {.clearing = Clearing::AfterLastBlock, .blocks = 100'000, .answersEach = 25},
         201 * 25,
         "the device kept answering without ending its list: 5025 blocks brought 402 clockings "
         "new to the download; the download read 402 clocking lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestRunSession session(app);
        forgetHowFarRuleEndedDownloadsRead(session->clock);
        ScriptedSource source(app, c.script, session->cancel);
        const DownloadReport report = download(session, source, c.script.clearing);

        EXPECT_EQ(source.nothings + source.fetches * c.script.answersEach, c.answers);
        EXPECT_TRUE(report.failed(Stage::Ceiling));
        EXPECT_EQ(report.failure.toStdString(), c.failure);
    }
}

// Records the device keeps whatever its clear (it can name them to no clear) are no repeats
// when it serves them again with each block: a long list read whole with them is complete.
TEST_F(EmptyAnswersTest, RecordsNoClearTakesServedAgainAreNoRepeats) {
    const Script script{.clearing = Clearing::EachBlock,
                        .blocks = MaxFruitlessBlocksInARow + 100,
                        .servedAgainEach = 3,
                        .leftOnDevice = true};
    test::TestRunSession session(app);
    ScriptedSource source(app, script, session->cancel);
    const DownloadReport report = download(session, source, script.clearing);

    EXPECT_TRUE(report.complete()) << report.failure.toStdString();
    EXPECT_EQ(report.saved, 2 * script.blocks);
}

// Records the source holds back as the device's own, saved at its end of list, are brought by
// the answers that served them and count neither way: a list in which each record comes with
// two equals, as a clock that records every clocking three times sends them, an answer each, is
// read whole, and so is the same list served again to a download after an earlier one saved it.
// (Counted as held back beyond them, each answer one the download cannot use, either would end
// within 400 blocks.)
TEST_F(EmptyAnswersTest, RecordsHeldBackAsTheDevicesOwnCountNeitherWay) {
    const Script script{.clearing = Clearing::AfterLastBlock,
                        .blocks = 400,
                        .answersEach = 3 * RecordsPerBlock,
                        .heldEqualEach = 2 * RecordsPerBlock};
    for (const qsizetype saved : {qsizetype(2 * script.blocks), qsizetype(0)}) {
        SCOPED_TRACE(saved == 0 ? "saved before" : "new");
        test::TestRunSession session(app);
        ScriptedSource source(app, script, session->cancel);
        const DownloadReport report = download(session, source, script.clearing);

        EXPECT_TRUE(report.complete()) << report.failure.toStdString();
        EXPECT_EQ(report.saved, saved);
    }
}

} // namespace
} // namespace kl::device_common
