#include <algorithm>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>

#include "support/bare_legacy_client.h"
#include "support/legacy_clock_sim.h"
#include "support/legacy_program_fixture.h"

namespace {

constexpr int Clockings = 100'000;
constexpr int ClockingsPerBlock = 20;
constexpr int Slots = 5;

// The program as it runs a download, wired as the program wires it, with every export slot in
// use.
class DownloadRig : public kl::test::LegacyProgramTest {
public:
    DownloadRig() {
        for (int slot = 0; slot < Slots; ++slot) {
            const QString data = folder.filePath(QStringLiteral("data%1").arg(slot));
            QDir().mkpath(data);
            app.settings.ClockImportExportDir[slot] = data;
            app.settings.TransFileFormat[slot] = "TXT";
        }
        app.settings.RepeatEnabled = true;
        addClock("2");
    }
    void TestBody() override {}

    QString simError() const { return sim.errorText(); }
    // True when the download ran to its end and the clock let its clockings go.
    bool download() {
        engine.subStartComms(kl::model::Command::DownloadWithClear);
        return app.run.CommandSucceeded == 1;
    }

    bool startFastSim(const QByteArray& scenario) {
        sim.stop();
        if (!sim.start(scenario, kl::test::fastSimLinks(), std::chrono::seconds(60)))
            return false;
        app.ClockTable.front().RemotePort = QString::number(sim.port());
        return true;
    }
};

// "Download Clockings" (clearing) of 100,000 clockings at 20 a block from the fast
// simulator, saved to five export slots and the archive: the program end to end.
void DownloadWithClearingToFiveSlots(benchmark::State& state) {
    const QByteArray scenario = kl::test::downloadScenario(Clockings, ClockingsPerBlock);
    DownloadRig rig;
    // The longest wall time between two turns of the event loop while the download runs.
    QElapsedTimer sinceTurn;
    qint64 longestTurnNs = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestTurnNs = std::max(longestTurnNs, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });
    for (auto _ : state) {
        state.PauseTiming();
        if (!rig.startFastSim(scenario)) {
            state.SkipWithError(qPrintable(rig.simError()));
            break;
        }
        state.ResumeTiming();
        heartbeat.start(2);
        sinceTurn.start();
        const bool downloaded = rig.download();
        heartbeat.stop();
        if (!downloaded) {
            state.SkipWithError("the download did not succeed");
            break;
        }
    }
    state.counters["longest_turn_ms"] = double(longestTurnNs) / 1e6;
}

// The floor: the same requests (DLC, NBR until EOT, ETP) from a client that does nothing
// else, against the same simulator.
void BareClientSameRequests(benchmark::State& state) {
    const QByteArray scenario = kl::test::downloadScenario(Clockings, ClockingsPerBlock);
    kl::test::LegacyClockSim sim;
    for (auto _ : state) {
        state.PauseTiming();
        sim.stop();
        if (!sim.start(scenario, kl::test::fastSimLinks(), std::chrono::seconds(60))) {
            state.SkipWithError(qPrintable(sim.errorText()));
            break;
        }
        state.ResumeTiming();
        if (!kl::test::bareDownloadWithClear(sim.port())) {
            state.SkipWithError("the bare download failed");
            break;
        }
    }
}

} // namespace

BENCHMARK(DownloadWithClearingToFiveSlots)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BareClientSameRequests)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
