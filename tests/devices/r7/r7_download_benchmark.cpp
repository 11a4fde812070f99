// Clockings a second of an R7 download with clearing, through the real export writer and
// archive, against the simulator holding 100,000 clockings. Every page is on the disk before
// it is cleared, so on a real disk the syncs set the pace; TMPDIR on a tmpfs measures the
// program itself (about 9,000 a second there, 1,200 on an ext4 virtual disk). Two more runs,
// of 1,000 and 2,000 clockings (pages of 50) under strace, count the syncs a page. A last pair
// has valgrind's callgrind count the instructions of clearing downloads of 10,000 and 20,000
// clockings at pages of 10, each page a save of its own, and prints them with their ratio beside
// its bound (twice the pages cost twice the instructions when a save costs what its own page
// costs; load does not change the count). Run by hand:
//   TMPDIR=/dev/shm build/tests/devices/r7/r7_download_benchmark
#include <cstdio>
#include <functional>
#include <utility>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include "devices/r7/r7_clock_sim.h"
#include "devices/r7/r7_clockings.h"
#include "devices/r7/r7_request.h"
#include "state/app_context.h"
#include "support/callgrind_counts.h"
#include "support/download_benchmarks.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

namespace {

constexpr int Clockings = 100'000;

// Downloads, with clearing, every clocking of a simulator holding `clockings` into slot 0 and
// the archive of a fresh program folder, in pages of `pageSize` (the largest when empty);
// `measured` runs around the download alone. Empty when the download succeeded, else why not.
QString downloadWithClear(int clockings,
                          const std::function<void(const std::function<void()>&)>& measured,
                          const QString& pageSize = {}) {
    kl::test::TempProgramFolder folder;
    QDir().mkpath(folder.filePath("data"));
    kl::state::AppContext app;
    app.settings.ClockImportExportDir[0] = folder.filePath("data");
    app.settings.TransFileFormat[0] = "TXT";
    app.settings.PaginationSize = pageSize;
    kl::test::R7ClockSim sim;
    if (!sim.start({{"user", "admin"}, {"password", ""}, {"generate", clockings}}))
        return sim.failure();
    kl::model::ClockRecord clock;
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    clock.IPAddress = "127.0.0.1";
    clock.RemotePort = QString::number(sim.port());
    clock.UserName = "admin";
    app.ClockTable.push_back(clock);
    kl::test::TestRunSession session(app);
    kl::test::TestFamilyServices services(app);
    kl::model::ClockFindings learned;
    kl::devices::r7::R7Call call{services.services(),
                                 {app.R7Model, app.R7Version, app.FirmwareCrc},
                                 *session,
                                 {clock.UserName, clock.Password},
                                 learned};
    QString url;
    bool downloaded = false;
    kl::devices::r7::R7Download download;
    measured([&] {
        downloaded = kl::devices::r7::blnR7GetClockingsWithClear(session.clockings(), call, url,
                                                                 true, download);
    });
    return downloaded ? QString() : call.resultText + " ";
}

void downloadWithClear(benchmark::State& state) {
    kl::test::timeDownloads(state, Clockings,
                            [](const auto& watch) { return downloadWithClear(Clockings, watch); });
}
BENCHMARK(downloadWithClear)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Two downloads, of 20 and 40 pages of 50: the syncs a page costs and the syncs a download
// costs whatever its length.
void syncsPerPage(benchmark::State& state) {
    constexpr int PagesOfShortDownload = 20;
    const kl::test::SyncsOfDownloads syncs = kl::test::countSyncs(
        state, "syncs_per_page", PagesOfShortDownload, [](int pages, const auto& watch) {
            return downloadWithClear(pages * kl::devices::r7::LargestPage, watch);
        });
    state.counters["syncs_per_page_of_1000"] = double(syncs.ofShortDownload) / PagesOfShortDownload;
}
BENCHMARK(syncsPerPage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Runs `download`; kept out of line, so that callgrind counts the instructions of the download
// alone, not the simulator's start.
[[gnu::noinline]] void countedDownload(const std::function<void()>& download) {
    download();
}

// One clearing download of state.range(0) clockings at pages of 10: what the benchmark below has
// callgrind count, in a run of this program of its own.
void downloadAtPagesOfTen(benchmark::State& state) {
    for (auto _ : state) {
        const QString failure = downloadWithClear(int(state.range(0)), countedDownload, "10");
        if (!failure.isEmpty())
            state.SkipWithError(failure.toStdString().c_str());
    }
}
BENCHMARK(downloadAtPagesOfTen)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// Twice the pages cost at most 2.2 times the instructions: a save costs what its own page costs,
// not what the pages before it left unflushed.
constexpr double MostRatioOfTwiceThePages = 2.2;

void instructionsAtPagesOfTen(benchmark::State& state) {
    double ofTenThousand = -1;
    double ofTwentyThousand = -1;
    for (auto _ : state) {
        const auto instructionsOf = [](int clockings) {
            return kl::test::instructionsInside(
                "(anonymous namespace)::countedDownload(*",
                QString("^downloadAtPagesOfTen/%1/").arg(clockings));
        };
        ofTenThousand = instructionsOf(10'000);
        ofTwentyThousand = instructionsOf(20'000);
    }
    const double ratio =
        ofTenThousand > 0 && ofTwentyThousand > 0 ? ofTwentyThousand / ofTenThousand : -1;
    state.counters["instructions_of_10000"] = ofTenThousand;
    state.counters["instructions_of_20000"] = ofTwentyThousand;
    state.counters["ratio"] = ratio;
    std::printf("Clearing downloads at pages of 10: %.0f M instructions for 10,000 clockings, "
                "%.0f M for 20,000: %.2f times (bound %.1f)\n",
                ofTenThousand / 1e6, ofTwentyThousand / 1e6, ratio, MostRatioOfTwiceThePages);
    if (ratio < 0)
        state.SkipWithError("valgrind could not count the downloads' instructions");
    else if (ratio > MostRatioOfTwiceThePages)
        state.SkipWithError("twice the pages cost more than their bound");
}
BENCHMARK(instructionsAtPagesOfTen)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
