// A clearing download of 120 clockings from a clock whose pending record holds 2,000,000
// identities saved within the window: the time of the download (reading the record once,
// then the save and clear) and the memory it adds. Run by hand:
// build/tests/device_common/pending_record_bench
#include <benchmark/benchmark.h>

#include <QFile>

#include "device_common/clocking_sink.h"
#include "model/clock_record.h"
#include "platform/clock.h"
#include "state/app_context.h"
#include "support/download_benchmarks.h"
#include "support/peak_memory.h"
#include "support/temp_program_folder.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int PendingIdentities = 2'000'000;
constexpr int Downloaded = 120;

QString identity(int n) {
    return u"%1|%2|2024-03-05T08:30:00"_s.arg(n).arg(100'000 + n % 5'000);
}

void writePendingRecord(const kl::model::ClockRecord& clock) {
    QByteArray lines;
    const QByteArray savedStamp =
        kl::device_common::PendingRecord::savedStamp(kl::platform::Clock::nowUtc().addDays(-1));
    for (int n = 0; n < PendingIdentities; ++n)
        kl::device_common::PendingRecord::appendLine(lines, identity(n), savedStamp);
    QFile file(kl::device_common::PendingRecord(clock).path());
    if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size())
        qFatal("the pending record could not be written");
}

void BM_DownloadWithALargePendingRecord(benchmark::State& state) {
    kl::test::TempProgramFolder folder;
    kl::state::AppContext app;
    kl::test::exportToTxtFromOneClock(app, folder.filePath(u"data"_s));
    writePendingRecord(app.ClockTable[0]);
    QList<kl::device_common::SinkRecord> block;
    // Half of the block was saved before, half is new.
    for (int n = 0; n < Downloaded; ++n) {
        const int card = n % 2 == 0 ? n : PendingIdentities + n;
        block.append({identity(card), u"0001.0002,I,%1,05/03/2024,08:30:00,,,,,,"_s.arg(card)});
    }
    qint64 addedMiB = 0;
    for (auto _ : state) {
        kl::test::resetPeak();
        const qint64 before = kl::test::peakMiB();
        kl::device_common::ClockingSink sink(app, app.ClockTable[0], {});
        QString failure;
        if (!sink.open(failure)) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        const kl::device_common::SinkResult result =
            sink.take(block, [](const QList<kl::device_common::SinkRecord>&) {
                return kl::device_common::ClearAnswer{true, {}};
            });
        sink.flushSaved();
        if (!result.saved) {
            state.SkipWithError(result.failure.toStdString().c_str());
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

} // namespace
