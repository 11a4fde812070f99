// A clock's pending record of 2,000,000 identities: a clearing download of 120 clockings
// (reading the record once, then the save and clear), and the rewrite after a whole listing
// of a record that also holds 200,000 lines of identities met again a day later, with
// the peak memory of each (the rewrite's must stay under 100 MB); and the instructions the
// same download pays per identity of a record of 200,000 (at most 300), counted by valgrind's
// callgrind, which load does not change. Run by scripts/bench, or by hand:
// build/tests/device_common/pending_record_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>

#include <QFile>

#include "device_common/clocking_sink.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "state/app_context.h"
#include "support/callgrind_counts.h"
#include "support/download_benchmarks.h"
#include "support/instruction_bound.h"
#include "support/peak_memory.h"
#include "support/temp_program_folder.h"
#include "support/test_run_session.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int PendingIdentities = 2'000'000;
// A clock that keeps its records a while, or whose clears are lost, has this many.
constexpr int CountedIdentities = 200'000;
constexpr double MostInstructionsPerIdentity = 300;
constexpr int Downloaded = 120;

QString identity(int n) {
    return u"%1|%2|2024-03-05T08:30:00"_s.arg(n).arg(100'000 + n % 5'000);
}

// Every 10th identity is written a second time, a day later, after the rest: the lines a
// download adds when a device serves a record again.
constexpr int RenewedEvery = 10;

// Writes the record of `identities` a piece at a time, so that making it adds nothing to the
// peak measured.
void writePendingRecord(const kl::model::ClockRecord& clock, int identities = PendingIdentities,
                        bool withRenewals = false) {
    QFile file(kl::device_common::PendingRecord(clock).path());
    if (!file.open(QIODevice::WriteOnly))
        qFatal("the pending record could not be written");
    const QDateTime saved = kl::platform::Clock::nowUtc().addDays(-2);
    const QByteArray savedStamp = kl::device_common::PendingRecord::savedStamp(saved);
    const QByteArray renewedStamp = kl::device_common::PendingRecord::savedStamp(saved.addDays(1));
    QByteArray lines;
    const auto writeLines = [&](int step, const QByteArray& stamp) {
        for (int n = 0; n < identities; n += step) {
            kl::device_common::PendingRecord::appendLine(lines, identity(n), stamp);
            if (lines.size() > (1 << 20) && file.write(std::exchange(lines, {})) < 0)
                qFatal("the pending record could not be written");
        }
    };
    writeLines(1, savedStamp);
    if (withRenewals)
        writeLines(RenewedEvery, renewedStamp);
    if (file.write(lines) < 0)
        qFatal("the pending record could not be written");
}

// Adds an identity saved long before the retention days, which no download meets, the clear
// its clock acknowledged then and a whole listing of yesterday: a whole listing forgets it,
// and so has the file rewritten.
void addUnmetIdentity(const kl::model::ClockRecord& clock) {
    QFile file(kl::device_common::PendingRecord(clock).path());
    const QDateTime now = kl::platform::Clock::nowUtc();
    const QDateTime longAgo = now.addDays(-60);
    QByteArray line = kl::device_common::ClearHistory::heldLine(longAgo) +
                      kl::device_common::ClearHistory::clearedLine(longAgo) +
                      kl::device_common::ClearHistory::listedLine(now.addDays(-1));
    kl::device_common::PendingRecord::appendLine(
        line, identity(-1), kl::device_common::PendingRecord::savedStamp(longAgo));
    if (!file.open(QIODevice::Append) || file.write(line) < 0)
        qFatal("the pending record could not be written");
}

// A block of clockings of which half a record of `identities` holds, half are new.
QList<kl::device_common::SinkRecord> halfSavedBlock(int identities) {
    QList<kl::device_common::SinkRecord> block;
    for (int n = 0; n < Downloaded; ++n) {
        const int card = n % 2 == 0 ? n : identities + n;
        block.append({identity(card), u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(card)});
    }
    return block;
}

// A clearing download of `block` from the clock of `app`, as the sink has it done: the record
// read once, the block saved and cleared. Why it failed; empty when it did not. Kept out of
// line, so that callgrind counts the instructions of this call alone.
[[gnu::noinline]] QString
downloadOverThePendingRecord(kl::state::AppContext& app,
                             const QList<kl::device_common::SinkRecord>& block) {
    kl::test::TestRunSession session(app);
    kl::device_common::ClockingSink sink(session.clockings(), *session, {});
    QString failure;
    if (!sink.open(failure))
        return failure;
    const kl::device_common::SinkResult result =
        sink.take(block, [](const QList<kl::device_common::SinkRecord>&) {
            return kl::device_common::ClearAnswer{true, {}};
        });
    sink.flushSaved();
    return result.saved ? QString() : result.failure;
}

void BM_DownloadWithALargePendingRecord(benchmark::State& state) {
    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
    kl::test::exportToTxtFromOneClock(app, folder.filePath(u"data"_s));
    writePendingRecord(app.ClockTable[0]);
    const QList<kl::device_common::SinkRecord> block = halfSavedBlock(PendingIdentities);
    qint64 addedMiB = 0;
    for (auto _ : state) {
        kl::test::resetPeak();
        const qint64 before = kl::test::peakMiB();
        if (const QString failure = downloadOverThePendingRecord(app, block); !failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        addedMiB = kl::test::peakMiB() - before;
        // The next round finds the same record again.
        state.PauseTiming();
        writePendingRecord(app.ClockTable[0]);
        state.ResumeTiming();
    }
    state.counters["added_peak_mb"] = double(addedMiB);
}
BENCHMARK(BM_DownloadWithALargePendingRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same download over a record of CountedIdentities, once: what the benchmark below has
// callgrind count, in a run of this program of its own.
void BM_DownloadOverACountedRecord(benchmark::State& state) {
    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
    kl::test::exportToTxtFromOneClock(app, folder.filePath(u"data"_s));
    writePendingRecord(app.ClockTable[0], CountedIdentities);
    const QList<kl::device_common::SinkRecord> block = halfSavedBlock(CountedIdentities);
    for (auto _ : state) {
        if (const QString failure = downloadOverThePendingRecord(app, block); !failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
    }
}
BENCHMARK(BM_DownloadOverACountedRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

// The instructions of the download above, inside downloadOverThePendingRecord alone, per
// identity the record holds; -1 when valgrind could not run it.
double instructionsPerRememberedIdentity() {
    const double instructions =
        kl::test::instructionsInside(u"(anonymous namespace)::downloadOverThePendingRecord(*"_s,
                                     u"^BM_DownloadOverACountedRecord/"_s);
    return instructions < 0 ? -1 : instructions / CountedIdentities;
}

void BM_InstructionsPerRememberedIdentity(benchmark::State& state) {
    double perIdentity = -1;
    for (auto _ : state)
        perIdentity = instructionsPerRememberedIdentity();
    kl::test::reportInstructions(
        state, "instructions_per_identity",
        "A download over a record of " + std::to_string(CountedIdentities) + " identities",
        "instructions per identity", perIdentity, MostInstructionsPerIdentity);
}
BENCHMARK(BM_InstructionsPerRememberedIdentity)->Unit(benchmark::kSecond)->Iterations(1);

// The rewrite after a whole listing that served every identity but one long unmet: each is kept
// once, the renewals and the unmet one dropped. The heaviest rewrite there is, as it writes
// the most.
void BM_RewriteOfALargePendingRecord(benchmark::State& state) {
    kl::test::TempProgramFolder folder;
    kl::model::ClockRecord clock;
    clock.SiteNumber = u"1"_s;
    clock.ClockNumber = u"2"_s;
    const kl::device_common::PendingRecord record(clock);
    qint64 peakMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writePendingRecord(clock, PendingIdentities, true);
        addUnmetIdentity(clock);
        kl::test::resetPeak();
        state.ResumeTiming();
        kl::device_common::PendingIdentities identities;
        QString failure;
        bool rewritten = record.load(identities, failure);
        // The download's own work is not the rewrite's.
        state.PauseTiming();
        const QDateTime now = kl::platform::Clock::nowUtc();
        const qint64 today = kl::device_common::PendingRecord::dayOf(now);
        for (int n = 0; rewritten && n < PendingIdentities; ++n)
            identities.meet(identity(n), today);
        state.ResumeTiming();
        rewritten = rewritten && record.forgetUnmet(identities, now, failure);
        peakMiB = kl::test::peakMiB();
        if (!rewritten) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    QFile rewritten(record.path());
    // Lines of identities hold a blank; those of the clock's clears do not.
    if (!rewritten.open(QIODevice::ReadOnly) || rewritten.readAll().count(' ') != PendingIdentities)
        state.SkipWithError("the rewrite did not keep each identity once");
    state.counters["peak_mb"] = double(peakMiB);
    std::printf("Rewrite of %d identities with %d renewal lines: peak %lld MB (bound 100 MB)\n",
                PendingIdentities, PendingIdentities / RenewedEvery, qint64(peakMiB));
    if (peakMiB >= 100)
        state.SkipWithError("the rewrite's peak memory passed 100 MB");
}
BENCHMARK(BM_RewriteOfALargePendingRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
