// The download driver's contract against scripted sources of every clearing kind: what it
// saves, what it has cleared and when, how STOP, a failed fetch, a failed save and a failed
// clear at each step end it, and what its report says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QFile>

#include "device_common/clocking_download.h"
#include "device_common/pending_record.h"
#include "export/export_fixture.h"
#include "support/test_run_session.h"

namespace kl::device_common {
namespace {

using namespace Qt::StringLiterals;
using Ending = DownloadReport::Ending;
using Stage = DownloadReport::Stage;

constexpr qsizetype RecordsPerBlock = 2;

enum class Clearing {
    // Each block is cleared once it is saved.
    EachBlock,
    // One clear after the last block (clearsAfterLastBlock).
    AfterLastBlock,
    // The download does not clear (DownloadOptions::clears false).
    None,
    // The download does not clear, and the device's transfer ends with a request after the
    // last block (clearsAfterLastBlock) that STOP is not held off from.
    EndRequest,
};

bool clearsSaved(Clearing clearing) {
    return clearing == Clearing::EachBlock || clearing == Clearing::AfterLastBlock;
}

bool requestsAfterLastBlock(Clearing clearing) {
    return clearing == Clearing::AfterLastBlock || clearing == Clearing::EndRequest;
}

// The one call of the driver in these tests: a download in `session` from `source`.
DownloadReport download(test::TestRunSession& session, BlockSource& source, Clearing clearing) {
    return runClockingDownload(session.clockings(), *session, source,
                               {.clears = clearsSaved(clearing),
                                .archive = false,
                                .extraWrite = {},
                                .savesEmptyList = false});
}

// What the script does, each at a block's number (from 1; 0 for never).
struct Script {
    Clearing clearing = Clearing::EachBlock;
    int blocks = 3;
    // The fetch of this block fails (the device's answer told nothing).
    int failFetch = 0;
    // STOP is pressed while this block is fetched, which breaks the fetch off.
    int stopInFetch = 0;
    // STOP is pressed once this block is done (between blocks).
    int stopAfterBlock = 0;
    // The files cannot take this block.
    int failSave = 0;
    // STOP is pressed, or the device refuses, during this clear (counted from 1). A STOP
    // that is not held off breaks the clear off.
    int stopInClear = 0;
    int failClear = 0;
    // The device's end of list tells that it served everything it holds.
    bool listsWhole = false;
};

// A device of `script.blocks` blocks of two records each, the last one marked last.
class ScriptedSource final : public BlockSource {
public:
    ScriptedSource(state::AppContext& app, const Script& script,
                   const command_run::CancelToken& cancel)
        : m_app(app), m_script(script), m_cancel(cancel) {}

    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        const int number = ++fetches;
        if (number == m_script.stopInFetch)
            m_app.flags.StopRequested = true;
        if (number == m_script.failFetch || number == m_script.stopInFetch) {
            failure = u"no answer to block %1"_s.arg(number);
            return Fetched::Failed;
        }
        if (number > m_script.blocks)
            return Fetched::EndOfList;
        if (number == m_script.failSave)
            m_app.settings.ClockImportExportDir[0] += u"/no such folder"_s;
        for (qsizetype at = 0; at < RecordsPerBlock; ++at) {
            const QString card = QString::number(100 * number + at);
            block.records.append({card, u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(card)});
        }
        block.last = number == m_script.blocks;
        return Fetched::Block;
    }

    ClearAnswer clear(const QList<SinkRecord>& block) override {
        const int number = int(clears.size()) + 1;
        clears.push_back(block.size());
        if (number == m_script.stopInClear)
            m_app.flags.StopRequested = true;
        if (clearsSaved(m_script.clearing))
            stoppableDuringClear = stoppableDuringClear || m_cancel.stopped();
        else if (m_cancel.stopped())
            return {false, u"clear %1 broken off"_s.arg(number)};
        if (number == m_script.failClear)
            return {false, u"clear %1 refused"_s.arg(number)};
        return {true, {}};
    }

    bool clearsAfterLastBlock() const override { return requestsAfterLastBlock(m_script.clearing); }
    bool listingComplete() const override { return m_script.listsWhole; }

    void blockDone(qint32 number, const FetchedBlock&, const SinkResult& result) override {
        told.push_back(result.saved);
        if (number == m_script.stopAfterBlock)
            m_app.flags.StopRequested = true;
    }

    int fetches = 0;
    // The size of the block each clear was handed.
    std::vector<qsizetype> clears;
    // Whether each block told was saved.
    std::vector<bool> told;
    bool stoppableDuringClear = false;

private:
    state::AppContext& m_app;
    const Script& m_script;
    const command_run::CancelToken& m_cancel;
};

struct Expected {
    Ending ending;
    Stage failedAt;
    qsizetype saved;
    std::vector<qsizetype> clears;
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
    // STOP never comes between a block's save and its clear.
    EXPECT_FALSE(source.stoppableDuringClear);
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
        // STOP during a clear waits for it; the download ends at the next block.
        Case{"EachBlockStoppedInClear",
             {.clearing = EachBlock, .stopInClear = 1},
             {Stopped, Unused, 2, {2}}},
        Case{"AfterLastStoppedInClear",
             {.clearing = AfterLast, .stopInClear = 1},
             {Complete, Unused, 6, {0}}},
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
        // last block, and makes none after STOP between blocks. STOP is not held off from that
        // request: what it broke off is no failure of the device's.
        Case{"EndRequestComplete", {.clearing = EndRequest}, {Complete, Unused, 6, {0}}},
        Case{"EndRequestStoppedBetweenBlocks",
             {.clearing = EndRequest, .stopAfterBlock = 2},
             {Stopped, Unused, 4, {}}},
        Case{"EndRequestStoppedInIt",
             {.clearing = EndRequest, .stopInClear = 1},
             {Stopped, Unused, 6, {0}}},
        Case{"EndRequestRefused",
             {.clearing = EndRequest, .failClear = 1},
             {Failed, Stage::Clearing, 6, {0}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

struct ForgetCase {
    const char* name;
    // The second download, after one that saved blocks 1 and 2 and had them cleared.
    Script second;
    // Whether it shows that block 2 is no longer on the device.
    bool forgetsBlock2;
};

class ForgettingTest : public test::ExportFixture,
                       public ::testing::WithParamInterface<ForgetCase> {
protected:
    ForgettingTest() { useSlot(0, u"TXT"_s); }

    void downloadFrom(const Script& script) {
        test::TestRunSession session(app);
        ScriptedSource source(app, script, session->cancel);
        app.flags.StopRequested = false;
        download(session, source, script.clearing);
    }
};

// The pending record forgets a record only once a download listed everything the device holds
// without it: not after a list that stopped or failed part-way, nor after one the device does
// not call complete, nor after a list of nothing.
TEST_P(ForgettingTest, ForgetsOnlyWhatAWholeListingDidNotServe) {
    const ForgetCase& c = GetParam();
    downloadFrom({.clearing = c.second.clearing, .blocks = 2, .listsWhole = true});
    downloadFrom(c.second);
    // The device serves block 2 again: new only when the record forgot it.
    downloadFrom({.clearing = c.second.clearing, .blocks = 2});
    EXPECT_EQ(dataFile(u"Transactions.txt"_s).count("\r\n"), c.forgetsBlock2 ? 6 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ForgettingTest,
    ::testing::Values(
        ForgetCase{
            "EachBlockWhole", {.clearing = EachBlock, .blocks = 1, .listsWhole = true}, true},
        ForgetCase{
            "AfterLastWhole", {.clearing = AfterLast, .blocks = 1, .listsWhole = true}, true},
        // The list was whole; the clear after it failed.
        ForgetCase{"AfterLastWholeClearFails",
                   {.clearing = AfterLast, .blocks = 1, .failClear = 1, .listsWhole = true},
                   true},
        ForgetCase{"NotCalledWhole", {.clearing = EachBlock, .blocks = 1}, false},
        ForgetCase{"Empty", {.clearing = EachBlock, .blocks = 0, .listsWhole = true}, false},
        ForgetCase{"FetchFails",
                   {.clearing = EachBlock, .blocks = 2, .failFetch = 2, .listsWhole = true},
                   false},
        ForgetCase{"Stopped",
                   {.clearing = EachBlock, .blocks = 2, .stopAfterBlock = 1, .listsWhole = true},
                   false},
        ForgetCase{"ClearFailsBeforeTheEnd",
                   {.clearing = EachBlock, .blocks = 2, .failClear = 1, .listsWhole = true},
                   false}),
    [](const ::testing::TestParamInfo<ForgetCase>& info) { return std::string(info.param.name); });

// What a scripted device does with the clear of a saved block.
enum class ClearEffect {
    Done,
    // It answers that it cleared and keeps the records.
    AnsweredNotDone,
    Refused,
};

// Where STOP is pressed in a download: while the n-th fetch waits (the fetch is broken off),
// once the n-th block is done, while the n-th clear waits.
struct StopInstant {
    enum class At { Nowhere, Fetch, AfterBlock, Clear };
    At at = At::Nowhere;
    int number = 0;

    std::string name() const {
        const char* const where[] = {"nowhere", "in fetch ", "after block ", "in clear "};
        return where[int(at)] + std::to_string(number);
    }
};

// A device holding records, which it serves in blocks of two, oldest first, until its end of
// list, and lets go of as `effect` says. Each download reads it through a DeviceSource; what a
// download did not have cleared it serves again to the next.
struct ScriptedDevice {
    explicit ScriptedDevice(int records, ClearEffect clearEffect = ClearEffect::Done)
        : effect(clearEffect) {
        for (int card = 1; card <= records; ++card)
            held << SinkRecord{QString::number(card),
                               u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(card)};
    }

    QList<SinkRecord> held;
    ClearEffect effect;
};

class DeviceSource final : public BlockSource {
public:
    DeviceSource(state::AppContext& app, ScriptedDevice& device, Clearing clearing,
                 const command_run::CancelToken& cancel, StopInstant stop = {})
        : m_app(app), m_device(device), m_clearing(clearing), m_cancel(cancel), m_stop(stop) {}

    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        if (stopsAt(StopInstant::At::Fetch, ++m_fetches)) {
            failure = u"no answer to fetch %1"_s.arg(m_fetches);
            return Fetched::Failed;
        }
        block.records = m_device.held.mid(m_next, RecordsPerBlock);
        m_next += block.records.size();
        return block.records.isEmpty() ? Fetched::EndOfList : Fetched::Block;
    }

    ClearAnswer clear(const QList<SinkRecord>& block) override {
        stopsAt(StopInstant::At::Clear, ++m_clears);
        // The clear's wait is one that STOP ends, as a request to a device is: broken off, it
        // clears nothing.
        if (m_cancel.stopped())
            return {false, u"STOP broke clear %1 off"_s.arg(m_clears)};
        if (m_device.effect == ClearEffect::Refused)
            return {false, u"clear %1 refused"_s.arg(m_clears)};
        if (m_device.effect == ClearEffect::Done) {
            // Blocks are cleared oldest first; a clear after the last block lets go of
            // everything served.
            const qsizetype cleared = block.isEmpty() ? m_next : block.size();
            m_device.held.remove(0, cleared);
            m_next -= cleared;
        }
        return {true, {}};
    }

    bool clearsAfterLastBlock() const override { return requestsAfterLastBlock(m_clearing); }
    // The device serves whatever it holds.
    bool listingComplete() const override { return true; }

    void blockDone(qint32 number, const FetchedBlock&, const SinkResult&) override {
        stopsAt(StopInstant::At::AfterBlock, number);
    }

private:
    bool stopsAt(StopInstant::At at, int number) {
        const bool now = m_stop.at == at && m_stop.number == number;
        if (now)
            m_app.flags.StopRequested = true;
        return now;
    }

    state::AppContext& m_app;
    ScriptedDevice& m_device;
    const Clearing m_clearing;
    const command_run::CancelToken& m_cancel;
    const StopInstant m_stop;
    int m_fetches = 0;
    int m_clears = 0;
    // Where this download's next block starts in what the device holds.
    qsizetype m_next = 0;
};

class DownloadStoryTest : public test::ExportFixture {
protected:
    DownloadStoryTest() { useSlot(0, u"TXT"_s); }

    DownloadReport downloadFrom(ScriptedDevice& device, Clearing clearing, StopInstant stop = {}) {
        test::TestRunSession session(app);
        DeviceSource source(app, device, clearing, session->cancel, stop);
        const DownloadReport report = download(session, source, clearing);
        app.flags.StopRequested = false;
        return report;
    }

    // A new installation: no export and no pending record of a download before.
    void startAfresh() {
        QFile::remove(dataPath(u"Transactions.txt"_s));
        QFile::remove(PendingRecord(app.ClockTable[0]).path());
    }

    // The export holds the lines of cards 1 to `count`, each once.
    void expectEachExportedOnce(int count) {
        const QStringList lines = QString::fromLatin1(dataFile(u"Transactions.txt"_s))
                                      .split(u"\r\n"_s, Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), count);
        for (const SinkRecord& record : ScriptedDevice(count).held)
            EXPECT_EQ(lines.count(record.line), 1) << record.line.toStdString();
    }
};

// A device that keeps what it served (it refuses the clear, or answers it and keeps the
// records) serves it again on every download: met again on day 30 and on day 46, each record
// is still known as saved, so each is exported once.
TEST_F(DownloadStoryTest, RecordsServedAgainOnDays30And46AreExportedOnce) {
    const struct {
        const char* name;
        Clearing clearing;
        ClearEffect effect;
        // The records each download saves or leaves out as saved: a refused clear of a block
        // ends the download there.
        int reached;
    } cases[] = {
        {"each block, clear answered and not done", Clearing::EachBlock,
         ClearEffect::AnsweredNotDone, 6},
        {"each block, clear refused", Clearing::EachBlock, ClearEffect::Refused, 2},
        {"after the last block, clear answered and not done", Clearing::AfterLastBlock,
         ClearEffect::AnsweredNotDone, 6},
        {"after the last block, clear refused", Clearing::AfterLastBlock, ClearEffect::Refused, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        ScriptedDevice device(6, c.effect);
        EXPECT_EQ(downloadFrom(device, c.clearing).saved, c.reached);
        int day = 0;
        for (const int next : {30, 46}) {
            clock.advance(std::chrono::days(next - day));
            day = next;
            SCOPED_TRACE(day);
            const DownloadReport again = downloadFrom(device, c.clearing);
            EXPECT_EQ(again.saved, 0);
            EXPECT_EQ(again.repeated, c.reached);
            expectEachExportedOnce(c.reached);
        }
        EXPECT_EQ(device.held.size(), 6);
    }
}

// STOP at every step of a download (while a fetch waits, once a block is done, while a clear
// waits), then a rerun: each record is exported once, and the device is left empty.
TEST_F(DownloadStoryTest, StopAtAnyStepThenARerunExportsEachRecordOnce) {
    using At = StopInstant::At;
    // Three blocks, and the fetch that finds the end of the list.
    std::vector<StopInstant> instants;
    for (int number = 1; number <= 4; ++number)
        instants.push_back({At::Fetch, number});
    for (int number = 1; number <= 3; ++number)
        instants.push_back({At::AfterBlock, number});
    for (const Clearing clearing : {Clearing::EachBlock, Clearing::AfterLastBlock}) {
        std::vector<StopInstant> stops = instants;
        for (int number = 1; number <= (clearing == Clearing::EachBlock ? 3 : 1); ++number)
            stops.push_back({At::Clear, number});
        for (const StopInstant& stop : stops) {
            SCOPED_TRACE(testing::Message()
                         << (clearing == Clearing::EachBlock ? "each block" : "after the last")
                         << ", STOP " << stop.name());
            startAfresh();
            ScriptedDevice device(6);
            EXPECT_NE(downloadFrom(device, clearing, stop).ending, Ending::Failed);
            EXPECT_TRUE(downloadFrom(device, clearing).complete());
            expectEachExportedOnce(6);
            EXPECT_TRUE(device.held.isEmpty());
        }
    }
}

} // namespace
} // namespace kl::device_common
