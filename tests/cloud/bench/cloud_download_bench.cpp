// Command 24 taking a large backlog from the cloud simulator through the export writer and the
// acknowledgements, command 24 taking one large page, and command 7 taking one large list; run
// by hand:
// build/tests/cloud/cloud_download_bench; SyncsPerCloudPage counts the syncs a page of 50
// costs (strace). The peak memory of one list size alone:
// /usr/bin/time -v build/tests/cloud/cloud_download_bench --benchmark_filter='List/750000'
// (its maximum resident set is the larger of the program's and the simulator's; the
// program's own during the download is the counter peak_rss_mb). Command 7's bound: a list of
// 24 MB (286,000 clockings) under 150 MB, one of 63 MB (750,000) under 300 MB.
#include <benchmark/benchmark.h>

#include <utility>

#include <QElapsedTimer>
#include <QJsonArray>

#include "cloud/cloud_clocking_messages.h"
#include "cloud/cloud_sim.h"
#include "cloud/tempovant_cloud_api.h"
#include "comms/program_services.h"
#include "export/export_writer.h"
#include "model/command_code.h"
#include "state/app_context.h"
#include "support/download_benchmarks.h"
#include "support/peak_memory.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"
#include "support/test_run_session.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int Clockings = 100'000;
constexpr int PageSize = 1'000;

void prepare(kl::state::AppContext& app, const QString& dataFolder) {
    kl::test::exportToTxtFromOneClock(app, dataFolder);
    app.ExtDbSettings.Enabled = true;
    app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv2"_s;
    app.ExtDbSettings.APIMode = u"0"_s;
    app.ExtDbSettings.ConsumerKey = u"K"_s;
}

// One page as the simulator lists it, for timing the parts without the network.
QString onePage() {
    QStringList stamps;
    for (int n = 1; n <= PageSize; ++n)
        stamps << uR"({"TimeStampID":"TS%1","Direction":"I","Date":"2024-03-05T00:00:00",)"
                  uR"("Time":"08:30:00","ExternalID":"0001.0002","Employee":)"
                  uR"({"EmployeeCardNumber":"%2","EmployeeGUID":"G%1"},"JobCostings":[],)"
                  uR"("Notes":"","GPSLocation":"-1 -1","LastModifiedUTC":"2024-03-05T08:30:00Z"})"_s
                      .arg(n)
                      .arg(1000 + n);
    return u"["_s + stamps.join(u',') + u"]"_s;
}

void DownloadClockingsFromCloud(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        kl::test::TempProgramFolder folder;
        kl::test::CloudSim sim;
        if (!sim.start(u"{\"generateTimeStamps\": %1, \"pageSize\": %2}"_s.arg(Clockings)
                           .arg(PageSize)
                           .toUtf8())) {
            state.SkipWithError(sim.failure().toStdString().c_str());
            return;
        }
        kl::state::AppContext app;
        prepare(app, folder.filePath(u"data"_s));
        app.ExtDbSettings.APIEndPointURL = sim.baseUrl();
        kl::test::TestRunSession session(app);
        kl::test::TestFamilyServices family(app);
        kl::cloud::TempovantCloudApi cloud(family.services(), kl::comms::cloudApiPeers(app),
                                           kl::cloud::CloudTimeouts, &session.clockings());
        QString result;
        QString address;
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const bool done = cloud.blnTempovantCloudAPI(kl::model::Command::DownloadClockingsFromCloud,
                                                     result, address, &*session);
        const double seconds = timer.nsecsElapsed() / 1e9;

        state.PauseTiming();
        const int pages = Clockings / PageSize;
        // The parts of one page measured apart, without the network and the simulator.
        const QString page = onePage();
        timer.restart();
        kl::cloud::TimeStampPage table;
        kl::cloud::readTimeStampPage(page.toUtf8(), u"0001.0002"_s, table);
        const double parseSeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        QList<QByteArray> names;
        QString lines;
        for (const kl::cloud::ServedTimeStamp& stamp : table) {
            names << stamp.timeStampId;
            lines += QString::fromUtf8(stamp.line) + u"\r\n"_s;
        }
        for (qsizetype first = 0; first < names.size(); first += kl::cloud::CloudBatchSize) {
            qint32 entries = 0;
            kl::cloud::subConstructAPIV2CloudClockingsBody(names, first, entries);
        }
        const double ackBodySeconds = timer.nsecsElapsed() / 1e9;
        timer.restart();
        kl::exporting::blnWritePacketToEmpRecsFile(app, lines);
        const double exportSeconds = timer.nsecsElapsed() / 1e9;

        state.counters["done"] = done;
        state.counters["unprocessed_left"] = sim.state()["unprocessedCount"].toInt();
        state.counters["clockings_per_second"] = Clockings / seconds;
        // Seconds per run spent on each part, estimated from one page times the pages.
        state.counters["parse_s"] = parseSeconds * pages;
        state.counters["ack_bodies_s"] = ackBodySeconds * pages;
        state.counters["export_s"] = exportSeconds * pages;
        state.counters["requests_and_rest_s"] =
            seconds - (parseSeconds + ackBodySeconds + exportSeconds) * pages;
        state.ResumeTiming();
    }
}
BENCHMARK(DownloadClockingsFromCloud)->Iterations(1)->Unit(benchmark::kSecond);

// Command 24 from the simulator holding `clockings` timestamps, `pageSize` a page; `watch` runs
// around the download alone. Empty when it succeeded, else why not.
QString downloadTimeStamps(int clockings, int pageSize,
                           const std::function<void(const std::function<void()>&)>& watch) {
    kl::test::TempProgramFolder folder;
    kl::test::CloudSim sim;
    if (!sim.start(u"{\"generateTimeStamps\": %1, \"pageSize\": %2}"_s.arg(clockings)
                       .arg(pageSize)
                       .toUtf8()))
        return sim.failure();
    kl::state::AppContext app;
    prepare(app, folder.filePath(u"data"_s));
    app.ExtDbSettings.APIEndPointURL = sim.baseUrl();
    kl::test::TestRunSession session(app);
    kl::test::TestFamilyServices family(app);
    kl::cloud::TempovantCloudApi cloud(family.services(), kl::comms::cloudApiPeers(app),
                                       kl::cloud::CloudTimeouts, &session.clockings());
    QString result;
    QString address;
    bool done = false;
    watch([&] {
        done = cloud.blnTempovantCloudAPI(kl::model::Command::DownloadClockingsFromCloud, result,
                                          address, &*session);
    });
    return done ? QString() : result + u" "_s;
}

// Command 24 from the simulator holding `pages` pages of 50.
QString downloadPages(int pages, const std::function<void(const std::function<void()>&)>& watch) {
    constexpr int SmallPage = 50;
    return downloadTimeStamps(pages * SmallPage, SmallPage, watch);
}

// Command 24 under strace, twice, with 20 and 40 pages of 50: the syncs a page costs and the
// syncs a download costs whatever its length.
void SyncsPerCloudPage(benchmark::State& state) {
    kl::test::countSyncs(state, "syncs_per_page", 20, downloadPages);
}
BENCHMARK(SyncsPerCloudPage)->Iterations(1)->Unit(benchmark::kSecond);

// Command 24 taking one page of state.range(0) timestamps, about 271 bytes each in the reply:
// 93,000 make a page of 24 MB, 240,000 one of 62 MB, just under the reply cap. peak_rss_mb is
// the program's own peak during the download (the simulator is a process of its own).
void DownloadClockingsFromCloudPage(benchmark::State& state) {
    const auto clockings = int(state.range(0));
    for (auto _ : state) {
        qint64 before = 0;
        const QString failure =
            downloadTimeStamps(clockings, clockings, [&](const std::function<void()>& run) {
                kl::test::resetPeak();
                before = kl::test::peakMiB();
                run();
            });
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        state.counters["peak_rss_mb"] = double(kl::test::peakMiB());
        state.counters["peak_rise_mb"] = double(kl::test::peakMiB() - before);
    }
}
BENCHMARK(DownloadClockingsFromCloudPage)
    ->Arg(93'000)
    ->Arg(240'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Command 7 (version 1) taking one list of state.range(0) clockings, about 88 bytes each in the
// reply: 286,000 make a reply of 24 MB, 750,000 one of 63 MB, just under the reply cap.
void DownloadClockingsList(benchmark::State& state) {
    const auto clockings = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        kl::test::TempProgramFolder folder;
        kl::test::CloudSim sim;
        if (!sim.start(u"{\"generateV1TimeStamps\": %1}"_s.arg(clockings).toUtf8())) {
            state.SkipWithError(sim.failure().toStdString().c_str());
            return;
        }
        kl::state::AppContext app;
        prepare(app, folder.filePath(u"data"_s));
        app.ExtDbSettings.ConnectionType = u"Tempovant Cloud APIv1(Pull)"_s;
        app.ExtDbSettings.APIEndPointURL = sim.baseUrl();
        kl::test::TestRunSession session(app);
        kl::test::TestFamilyServices family(app);
        kl::cloud::TempovantCloudApi cloud(family.services(), kl::comms::cloudApiPeers(app),
                                           kl::cloud::CloudTimeouts, &session.clockings());
        QString result;
        QString address;
        // The peak of this download alone, not of the benchmarks before it in this process.
        kl::test::resetPeak();
        state.ResumeTiming();

        const bool done = cloud.blnTempovantCloudAPI(kl::model::Command::DownloadWithClear, result,
                                                     address, &*session);

        state.PauseTiming();
        state.counters["done"] = done && result.startsWith(u"Downloaded"_s);
        state.counters["unprocessed_left"] = sim.state()["unprocessedCount"].toInt();
        state.counters["peak_rss_mb"] = double(kl::test::peakMiB());
        state.ResumeTiming();
    }
}
BENCHMARK(DownloadClockingsList)
    ->Arg(286'000)
    ->Arg(750'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
