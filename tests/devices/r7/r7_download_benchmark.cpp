// Clockings a second of an R7 download with clearing, through the real export writer and
// archive, against the simulator holding 100,000 clockings. Every page is on the disk before
// it is cleared, so on a real disk the syncs set the pace; TMPDIR on a tmpfs measures the
// program itself (about 9,000 a second there, 1,200 on an ext4 virtual disk). Run by hand:
//   TMPDIR=/dev/shm build/tests/devices/r7/r7_download_benchmark
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "devices/r7/r7_clock_sim.h"
#include "devices/r7/r7_clockings.h"
#include "state/app_context.h"
#include "support/temp_program_folder.h"

namespace {

constexpr int Clockings = 100'000;

void downloadWithClear(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kl::test::TempProgramFolder folder;
        QDir().mkpath(folder.filePath("data"));
        kl::state::AppContext app;
        app.settings.ClockImportExportDir[0] = folder.filePath("data");
        app.settings.TransFileFormat[0] = "TXT";
        kl::test::R7ClockSim sim;
        if (!sim.start({{"user", "admin"}, {"password", ""}, {"generate", Clockings}})) {
            state.SkipWithError(sim.failure().toStdString().c_str());
            return;
        }
        kl::model::ClockRecord clock;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        clock.IPAddress = "127.0.0.1";
        clock.RemotePort = QString::number(sim.port());
        clock.UserName = "admin";
        app.ClockTable.push_back(clock);
        kl::devices::r7::R7Call call{app, app.ClockTable[0], {}, false, kl::devices::r7::NoStatus};
        QString url;
        state.ResumeTiming();
        if (!kl::devices::r7::blnR7GetClockingsWithClear(call, url, true))
            state.SkipWithError(call.resultText.toStdString().c_str());
    }
    state.counters["clockings_per_second"] = benchmark::Counter(
        double(Clockings) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(downloadWithClear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
