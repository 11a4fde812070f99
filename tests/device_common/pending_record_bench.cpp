// A clock's pending record of 2,000,000 identities: a clearing download of 120 clockings
// (reading the record once, then the save and clear), and the rewrite after a whole listing
// of a record that also holds 200,000 lines of identities met again a day later, with
// the peak memory of each (the rewrite's must stay under 100 MB); and, for the identities each
// family hands over (the legacy clock's lines, the R7 clock's fields, the cloud's timestamps),
// the instructions a download of 20 clockings listed whole pays over a record of 200,000 the
// program wrote by its own downloads beyond what it pays over one of 20 (at most 300 an identity,
// 420 for the cloud's longer ones), counted by valgrind's callgrind, which load does not change.
// Run by scripts/bench, or by hand: build/tests/device_common/pending_record_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "device_common/clocking_sink.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "state/app_context.h"
#include "support/callgrind_counts.h"
#include "support/download_benchmarks.h"
#include "support/peak_memory.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_run_session.h"

#include "served_records.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int PendingIdentities = 2'000'000;
constexpr int Downloaded = 120;
// A clock that keeps its records a while, or whose clears are lost, has this many.
constexpr int CountedIdentities = 200'000;
// A download of this many clockings pays at most mostAddedInstructions more over a record of
// CountedIdentities than over one of as many identities as it serves.
constexpr int CountedClockings = 20;
// 300 instructions a remembered identity of a legacy clock's line or an R7 clock's fields. A
// cloud identity, two GUIDs among its fields, is two and a half times as long as theirs (141
// bytes a line against 56): keying it reads every byte, about one and a half instructions a byte,
// so it is given that for its 85 bytes more.
double mostAddedInstructions(kl::device_common::RecordShape shape) {
    const double perIdentity = shape == kl::device_common::RecordShape::Cloud ? 420 : 300;
    return perIdentity * CountedIdentities;
}

// The counted records are made by a download a day, the first at FirstDownload.
constexpr int DaysOfDownloads = 20;
const QDateTime FirstDownload(QDate(2024, 3, 5), QTime(9, 0), QTimeZone::utc());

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
    if (QString archiveFailure; !sink.flushSaved(failure, archiveFailure))
        return failure;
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

// A record of `identities` shaped as `shape`, written by the program itself: clearing downloads
// that list the clock whole, one a day for DaysOfDownloads days, each saving its share of the
// identities, so the record holds each day's lines with the clock's clears and listings. Saved
// to `path`; why it could not be made, empty when it was.
QString rememberThroughDownloads(kl::device_common::RecordShape shape, int identities,
                                 const QString& path) {
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock(FirstDownload);
    kl::state::AppContext app;
    kl::test::exportToTxtFromOneClock(app, folder.filePath(u"data"_s));
    for (int day = 0; day < DaysOfDownloads; ++day) {
        QList<kl::device_common::SinkRecord> records;
        for (int n = day; n < identities; n += DaysOfDownloads)
            records.append(kl::device_common::servedRecord(shape, day, n / DaysOfDownloads));
        if (const QString failure = kl::device_common::downloadListed(app, records);
            !failure.isEmpty())
            return failure;
        clock.advance(std::chrono::days(1));
    }
    QFile::remove(path);
    if (!QFile::copy(kl::device_common::PendingRecord(app.ClockTable[0]).path(), path))
        return u"the pending record could not be kept"_s;
    return {};
}

// A download of CountedClockings new clockings of `shape` the day after the record's last, listed
// whole. Kept out of line, so that callgrind counts the instructions of this call alone.
[[gnu::noinline]] QString countedDownload(kl::state::AppContext& app,
                                          kl::device_common::RecordShape shape) {
    QList<kl::device_common::SinkRecord> records;
    for (int n = 0; n < CountedClockings; ++n)
        records.append(kl::device_common::servedRecord(shape, DaysOfDownloads, n));
    return kl::device_common::downloadListed(app, records);
}

// The download above over the record at $KL_COUNTED_RECORD, of the shape numbered
// $KL_COUNTED_SHAPE: what the benchmark below has callgrind count, in a run of this program
// of its own, the only one that names the record.
void BM_CountedDownload(benchmark::State& state, const QString& recordPath) {
    const auto shape =
        kl::device_common::RecordShape(qEnvironmentVariableIntValue("KL_COUNTED_SHAPE"));
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock(FirstDownload.addDays(DaysOfDownloads));
    kl::state::AppContext app;
    kl::test::exportToTxtFromOneClock(app, folder.filePath(u"data"_s));
    if (!QFile::copy(recordPath, kl::device_common::PendingRecord(app.ClockTable[0]).path())) {
        state.SkipWithError("the pending record could not be put in place");
        return;
    }
    for (auto _ : state) {
        if (const QString failure = countedDownload(app, shape); !failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
    }
}
[[maybe_unused]] const bool countedDownloadRegistered = [] {
    const QString recordPath = qEnvironmentVariable("KL_COUNTED_RECORD");
    if (!recordPath.isEmpty())
        benchmark::RegisterBenchmark("BM_CountedDownload", BM_CountedDownload, recordPath)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

// The instructions of the counted download over the record at `recordPath`, of `shape`; -1
// when valgrind could not count them.
double countedInstructions(kl::device_common::RecordShape shape, const QString& recordPath) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KL_COUNTED_RECORD"_s, recordPath);
    environment.insert(u"KL_COUNTED_SHAPE"_s, QString::number(int(shape)));
    return kl::test::instructionsInside(u"(anonymous namespace)::countedDownload(*"_s,
                                        u"^BM_CountedDownload/"_s, environment);
}

// What a download of CountedClockings pays over a record of CountedIdentities of `shape`
// beyond what it pays over one of CountedClockings, in instructions; -1 when it could not be
// counted, with the reason in `failure`.
double addedInstructions(kl::device_common::RecordShape shape, QString& failure) {
    QTemporaryDir dir;
    double counted[2] = {};
    for (int large = 0; large < 2; ++large) {
        const QString path = dir.filePath(u"record%1"_s.arg(large));
        failure =
            rememberThroughDownloads(shape, large ? CountedIdentities : CountedClockings, path);
        if (!failure.isEmpty())
            return -1;
        counted[large] = countedInstructions(shape, path);
        if (counted[large] < 0) {
            failure = u"valgrind could not count the download's instructions"_s;
            return -1;
        }
    }
    return counted[1] - counted[0];
}

void BM_InstructionsPerRememberedIdentity(benchmark::State& state) {
    const auto shape = kl::device_common::RecordShape(state.range(0));
    double added = -1;
    QString failure;
    for (auto _ : state)
        added = addedInstructions(shape, failure);
    if (added < 0) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    const double perIdentity = added / (CountedIdentities - CountedClockings);
    state.counters["added_instructions"] = added;
    state.counters["instructions_per_identity"] = perIdentity;
    const double bound = mostAddedInstructions(shape);
    std::printf("A download of %d clockings over %d remembered %s identities: %.1f M "
                "instructions more than over %d (bound %.0f M), %.0f an identity\n",
                CountedClockings, CountedIdentities, kl::device_common::shapeName(shape),
                added / 1e6, CountedClockings, bound / 1e6, perIdentity);
    std::fflush(stdout);
    if (added > bound)
        state.SkipWithError("the download paid more instructions for its record than its bound");
}
BENCHMARK(BM_InstructionsPerRememberedIdentity)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->DenseRange(0, 2);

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
