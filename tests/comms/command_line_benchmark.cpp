#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "support/legacy_clock_sim.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace {

// `kestrelink STATUS` with one clock, the simulator on loopback, from the start of the
// process to its exit, as a calling program sees it.
void StatusRunWithOneClock(benchmark::State& state) {
    kl::test::TempProgramFolder folder;
    kl::test::LegacyClockSim sim;
    if (!sim.start({}, kl::test::fastSimLinks())) {
        state.SkipWithError(qPrintable(sim.errorText()));
        return;
    }
    QDir().mkpath(folder.filePath("Data"));
    kl::test::TestSite site;
    site.dataFolder = folder.filePath("Data");
    site.clocks << kl::test::tcpClock("1", "Front", sim.port());
    folder.writeFile("KVDClock.ini", site.kvdClockIni());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KESTRELINK_HOME", folder.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, {"STATUS"});
        if (!program.waitForFinished(10'000) || program.exitCode() != 0) {
            state.SkipWithError("the STATUS run failed");
            break;
        }
    }
}
BENCHMARK(StatusRunWithOneClock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
