// Clockings a second of a face-terminal download with clearing, through the real export writer
// and archive, against the simulator holding 100,000 clockings. Every block is on the disk
// before its time range is deleted, so on a real disk the syncs set the pace; TMPDIR on a
// tmpfs measures the program itself (about 19,000 a second there). Run by hand:
//   TMPDIR=/dev/shm build/tests/devices/face_terminal/face_download_benchmark
#include <QDir>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_terminal_sim.h"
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
        app.settings.PaginationSize = "50";
        app.TimeZoneTable.push_back({});
        kl::test::FaceTerminalSim sim;
        if (!sim.start({{"password", ""}, {"generate", Clockings}}, 0, false)) {
            state.SkipWithError(sim.failure().toStdString().c_str());
            return;
        }
        kl::model::ClockRecord clock;
        clock.SiteNumber = "1";
        clock.ClockNumber = "2";
        clock.IPAddress = sim.address();
        clock.RemotePort = QString::number(sim.clockPort());
        app.ClockTable.push_back(clock);
        kl::devices::face_terminal::FaceCall call{app, app.ClockTable[0], {}, false};
        state.ResumeTiming();
        if (!kl::devices::face_terminal::blnUface_GetClockings(call, true))
            state.SkipWithError(call.resultText.toStdString().c_str());
    }
    state.counters["clockings_per_second"] = benchmark::Counter(
        double(Clockings) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(downloadWithClear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
