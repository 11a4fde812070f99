#pragma once

// A scripted device for the tests of the download driver: what it serves, when STOP comes, what
// fails, each at a block's number.
#include <vector>

#include "scripted_download.h"
#include "state/app_context.h"

namespace kl::device_common {

// What the script does, each at a block's number (from 1; 0 for never).
struct Script {
    Clearing clearing = Clearing::EachBlock;
    int blocks = 3;
    // The number of its first block, by which its records are numbered: a device that let go of
    // the blocks before it.
    int firstBlock = 1;
    // The fetch of this block fails (the device's answer told nothing).
    int failFetch = 0;
    // STOP is pressed while this block is fetched, which breaks the fetch off.
    int stopInFetch = 0;
    // STOP is pressed as this block's answer comes, which the fetch hands over all the same.
    int stopAfterFetch = 0;
    // STOP is pressed once this block is done (between blocks).
    int stopAfterBlock = 0;
    // The files cannot take this block.
    int failSave = 0;
    // STOP is pressed, or the device refuses, during this clear (counted from 1). STOP breaks
    // the clear off, as it ends a request to a device.
    int stopInClear = 0;
    int failClear = 0;
    // The device's end of list tells that it served everything it holds.
    bool listsWhole = false;
    // How many records the device says it holds.
    qint64 claims = 0;
    // Before this block the device answers with no record, `nothingFor` times (0: for ever).
    int nothingFrom = 0;
    int nothingFor = 0;
    // Before every block the device answers with no record this many times.
    int nothingBeforeEach = 0;
    // The device answers this many times for each block, which says so.
    qint32 answersEach = 1;
    // With each block the device serves again this many records of the blocks before (as many
    // as they hold), and holds back this many more it served before (as a source that keeps
    // repeats out of its blocks), and this many it may well hold as records of their own (as a
    // legacy clock's equal lines).
    int servedAgainEach = 0;
    int heldBackEach = 0;
    int heldEqualEach = 0;
    // Every record stays on the device, whatever its clear (SinkRecord::leftOnDevice).
    bool leftOnDevice = false;
    // Every record holds what the family keeps out of the export (SinkRecord::rejectReason).
    bool keptAside = false;
};

// A device of `script.blocks` blocks of two records each, the last one marked last.
class ScriptedSource final : public BlockSource {
public:
    ScriptedSource(state::AppContext& app, const Script& script,
                   const command_run::CancelToken& cancel)
        : m_app(app), m_script(script), m_cancel(cancel) {}

    Fetched fetch(FetchedBlock& block, qsizetype, QString& failure) override {
        if ((fetches + 1 == m_script.nothingFrom &&
             (m_script.nothingFor == 0 || nothings < m_script.nothingFor)) ||
            nothingsBeforeThis++ < m_script.nothingBeforeEach) {
            ++nothings;
            return Fetched::Nothing;
        }
        nothingsBeforeThis = 0;
        const int number = ++fetches;
        if (number == m_script.stopInFetch)
            m_app.flags.StopRequested = true;
        if (number == m_script.failFetch || number == m_script.stopInFetch) {
            failure = QStringLiteral("no answer to block %1").arg(number);
            return Fetched::Failed;
        }
        if (number > m_script.blocks)
            return Fetched::EndOfList;
        if (number == m_script.stopAfterFetch)
            m_app.flags.StopRequested = true;
        if (number == m_script.failSave)
            m_app.settings.ClockImportExportDir[0] += QStringLiteral("/no such folder");
        for (qsizetype at = 0; at < RecordsPerBlock; ++at)
            appendRecord(block, 100 * (m_script.firstBlock - 1 + number) + int(at));
        for (int again = 0; again < m_script.servedAgainEach && again < 2 * (number - 1); ++again)
            appendRecord(block, 100 * (1 + again / 2) + again % 2);
        block.answers = m_script.answersEach;
        block.heldBack = number > 1 ? m_script.heldBackEach : 0;
        block.heldEqual = m_script.heldEqualEach;
        block.last = number == m_script.blocks;
        return Fetched::Block;
    }

    ClearAnswer clear(const QList<SinkRecord>& block) override {
        const int number = int(clears.size()) + 1;
        clears.push_back(block.size());
        if (number == m_script.stopInClear)
            m_app.flags.StopRequested = true;
        if (m_cancel.stopped())
            return {false, QStringLiteral("clear %1 broken off").arg(number)};
        if (number == m_script.failClear)
            return {false, QStringLiteral("clear %1 refused").arg(number)};
        return {true, {}};
    }

    bool clearsAfterLastBlock() const override { return requestsAfterLastBlock(m_script.clearing); }
    bool listingComplete() const override { return m_script.listsWhole; }
    qint64 claimedCount() const override { return m_script.claims; }

    void blockDone(qint32 number, const FetchedBlock&, const SinkResult& result) override {
        told.push_back(result.saved);
        if (number == m_script.stopAfterBlock)
            m_app.flags.StopRequested = true;
    }

    int fetches = 0;
    // Answers with no record, all told and since the last block.
    int nothings = 0;
    int nothingsBeforeThis = 0;
    // The size of the block each clear was handed.
    std::vector<qsizetype> clears;
    // Whether each block told was saved.
    std::vector<bool> told;

private:
    void appendRecord(FetchedBlock& block, int card) const {
        const QString text = QString::number(card);
        block.records.append(
            {.identity = text,
             .line = QStringLiteral("0001.0002,I,%1,05/03/2024,08:30:00,,,,,,").arg(text),
             .rejectReason = m_script.keptAside ? QStringLiteral("a made-up fault") : QString(),
             .leftOnDevice = m_script.leftOnDevice});
    }

    state::AppContext& m_app;
    const Script& m_script;
    const command_run::CancelToken& m_cancel;
};

} // namespace kl::device_common
