// Clockings a second of a face-terminal download with clearing, through the real export writer
// and archive, against the simulator holding 100,000 clockings, with the program's peak memory
// during it (peak_rss_mb). Every block is on the disk
// before its time range is deleted, so on a real disk the syncs set the pace; TMPDIR on a
// tmpfs measures the program itself (about 19,000 a second there). Two more runs, of 1,000 and
// 2,000 clockings under strace, count the syncs a block. A last run prints the processor time
// the program spends on a clocking of a zone with daylight saving (the simulator, a process of
// its own, not counted). Two more empty a terminal of 5,000 clockings a second apart, one that
// keeps to time ranges and one that keeps to none, and print the requests, the deletes and the
// time that took. A last pair has valgrind's callgrind count the instructions of a clearing
// download of 1,000 clockings from a terminal that keeps to time ranges, each range listed again
// before its delete, and prints them beside their bound (load does not change the count). Run
// by hand:
//   TMPDIR=/dev/shm build/tests/devices/face_terminal/face_download_benchmark
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <QDir>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "state/app_context.h"
#include "support/callgrind_counts.h"
#include "support/download_benchmarks.h"
#include "support/instruction_bound.h"
#include "support/peak_memory.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"
#include "support/thread_cpu_time.h"

namespace {

constexpr int Clockings = 100'000;
constexpr int BlockSize = 50;

// Downloads, with clearing, every clocking of a simulator holding `clockings` in blocks of 50
// into slot 0 and the archive of a fresh program folder, for a clock in `zone`; `measured` runs
// around the download alone, `terminal` adds to the simulator's scenario and `requests` is told
// how many requests the simulator received. Empty when the download succeeded, else why not.
QString downloadWithClear(int clockings,
                          const std::function<void(const std::function<void()>&)>& measured,
                          const kl::model::TimeZoneRecord& zone = {}, QJsonObject terminal = {},
                          const std::function<void(qsizetype, qsizetype)>& requests = {}) {
    kl::test::TempProgramFolder folder;
    QDir().mkpath(folder.filePath("data"));
    kl::state::AppContext app;
    app.settings.ClockImportExportDir[0] = folder.filePath("data");
    app.settings.TransFileFormat[0] = "TXT";
    app.settings.PaginationSize = QString::number(BlockSize);
    app.TimeZoneTable.push_back(zone);
    kl::test::FaceTerminalSim sim;
    terminal["password"] = "";
    terminal["generate"] = clockings;
    if (!sim.start(terminal, 0, false))
        return sim.failure();
    kl::model::ClockRecord clock;
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    clock.IPAddress = sim.address();
    clock.RemotePort = QString::number(sim.clockPort());
    app.ClockTable.push_back(clock);
    kl::test::TestRunSession session(app);
    kl::test::TestFamilyServices services(app);
    kl::model::ClockFindings learned;
    kl::devices::face_terminal::FaceCall call{
        services.services(), {app.R7Model, app.R7Version}, *session, clock.Password, learned};
    bool downloaded = false;
    measured([&] {
        kl::devices::face_terminal::FaceDownload download;
        downloaded = kl::devices::face_terminal::blnUface_GetClockings(session.clockings(), call,
                                                                       true, download);
    });
    if (requests) {
        const QList<kl::test::FaceRequest> journal = sim.journal();
        const auto deletes =
            std::count_if(journal.begin(), journal.end(), [](const kl::test::FaceRequest& request) {
                return request.path.startsWith("/newDeleteRecordsByUnixTime");
            });
        requests(journal.size(), deletes);
    }
    return downloaded ? QString() : call.resultText + " ";
}

// With peak_rss_mb, the process's peak memory during the download (the simulator is a process
// of its own).
void downloadWithClear(benchmark::State& state) {
    kl::test::timeDownloads(state, Clockings, [](const auto& watch) {
        return downloadWithClear(Clockings, [&](const std::function<void()>& run) {
            kl::test::resetPeak();
            watch(run);
        });
    });
    state.counters["peak_rss_mb"] = double(kl::test::peakMiB());
}
BENCHMARK(downloadWithClear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Two downloads under strace, of 20 and 40 blocks of 50: the syncs a block costs and the syncs
// a download costs whatever its length.
void syncsPerBlock(benchmark::State& state) {
    kl::test::countSyncs(state, "syncs_per_block", 20, [](int blocks, const auto& watch) {
        return downloadWithClear(blocks * BlockSize, watch);
    });
}
BENCHMARK(syncsPerBlock)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The processor time of this process a clocking, over a download of 20,000 clockings for a
// clock whose zone has daylight saving.
void cpuPerClocking(benchmark::State& state) {
    constexpr int clockings = 20'000;
    kl::model::TimeZoneRecord zone;
    zone.UtcOffsetMinutes = 600;
    zone.HasDaylightSaving = true;
    zone.DstStart = "06-Oct-2024";
    zone.DstEnd = "06-Apr-2025";
    for (auto _ : state) {
        std::chrono::nanoseconds cpu{};
        const QString failure = downloadWithClear(
            clockings,
            [&](const std::function<void()>& run) {
                const auto start = kl::test::processCpuTime();
                run();
                cpu = kl::test::processCpuTime() - start;
            },
            zone);
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        state.counters["cpu_microseconds_per_clocking"] =
            std::chrono::duration<double, std::micro>(cpu).count() / clockings;
    }
}
BENCHMARK(cpuPerClocking)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// A terminal of 5,000 clockings, keeping to the time ranges it is asked for or listing every
// record whatever the range (`terminal`): the requests and the time it takes to empty it.
void emptyATerminal(benchmark::State& state, const QJsonObject& terminal) {
    constexpr int clockings = 5'000;
    for (auto _ : state) {
        std::chrono::steady_clock::duration took{};
        qsizetype requests = 0;
        qsizetype deletes = 0;
        const QString failure = downloadWithClear(
            clockings,
            [&](const std::function<void()>& run) {
                const auto start = std::chrono::steady_clock::now();
                run();
                took = std::chrono::steady_clock::now() - start;
            },
            {}, terminal,
            [&](qsizetype all, qsizetype deleting) {
                requests = all;
                deletes = deleting;
            });
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        state.counters["requests"] = double(requests);
        state.counters["deletes"] = double(deletes);
        state.counters["seconds"] = std::chrono::duration<double>(took).count();
    }
}
BENCHMARK_CAPTURE(emptyATerminal, keepingToRanges, QJsonObject())
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(emptyATerminal, ignoringRanges, QJsonObject{{"ignoresRange", true}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

constexpr int CountedClockings = 1'000;
// About 246 M: reading the records listed again anew would cost some 60 M more.
constexpr double MostInstructionsOfACountedDownload = 270e6;

// Runs `download`; kept out of line, so that callgrind counts the instructions of the download
// alone, not the simulator's start.
[[gnu::noinline]] void countedDownload(const std::function<void()>& download) {
    download();
}

// One clearing download of CountedClockings from a terminal that keeps to time ranges: what the
// benchmark below has callgrind count, in a run of this program of its own.
void rangeKeepingDownload(benchmark::State& state) {
    for (auto _ : state) {
        const QString failure = downloadWithClear(CountedClockings, countedDownload);
        if (!failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
    }
}
BENCHMARK(rangeKeepingDownload)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void instructionsOfARangeKeepingDownload(benchmark::State& state) {
    double instructions = -1;
    for (auto _ : state)
        instructions = kl::test::instructionsInside("(anonymous namespace)::countedDownload(*",
                                                    "^rangeKeepingDownload/");
    kl::test::reportInstructions(state, "instructions",
                                 "A clearing download of " + std::to_string(CountedClockings) +
                                     " clockings from a terminal keeping to time ranges",
                                 "instructions", instructions, MostInstructionsOfACountedDownload);
}
BENCHMARK(instructionsOfARangeKeepingDownload)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
