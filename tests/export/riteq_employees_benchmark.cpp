// What 20,000 clockings add to the processor time of a clearing download that exports them as
// "RITEQ v2" (and archives them), at a site of 90,000 employees and at one of 100: the large
// site pays for reading its employee files once a download, not once for every part the
// download saves, so what the clockings add there stays within MostAddedRatio of the small
// site's. Each download runs on a fresh program folder; the processor time of the process
// (not the wall clock) is measured, each download's least of several interleaved rounds,
// so a loaded machine stretches both sites alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QDateTime>

#include "device_common/clocking_download.h"
#include "device_common/served_records.h"
#include "state/app_context.h"
#include "support/download_benchmarks.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"
#include "support/test_run_session.h"
#include "support/thread_cpu_time.h"

namespace {

using namespace Qt::StringLiterals;
using std::chrono::nanoseconds;

constexpr int LargeSite = 90'000;
constexpr int SmallSite = 100;
constexpr int AddedClockings = 20'000;
// A download of one block: what every download pays, the employee files read once included.
constexpr int BaseClockings = 100;
// Clockings a block: about as many as a legacy clock's download saves in one part.
constexpr int PerBlock = 4'000;
constexpr int Rounds = 5;
constexpr double MostAddedRatio = 2.5;

// Cards 10000 on, one employee each, every one mapped to a payroll ID.
QByteArray employeeFiles(int employees, QByteArray& mapping) {
    QByteArray list;
    for (int i = 0; i < employees; ++i) {
        const QByteArray card = QByteArray::number(10'000 + i);
        list += "****.****," + card + ",Employee " + card + "\r\n";
        mapping += card + ",P" + card + ",SYD\r\n";
    }
    return list;
}

// `count` clockings of one day, a second apart, spread over the site's employees.
QList<kl::device_common::SinkRecord> clockings(int count, int employees) {
    QList<kl::device_common::SinkRecord> records;
    records.reserve(count);
    for (int n = 0; n < count; ++n) {
        const QString line = u"0001.0002,%1,%2,05/03/2024,%3,,%4,,,,"_s.arg(
            n % 2 ? u"O"_s : u"I"_s, QString::number(10'000 + n % employees),
            QTime(0, 0).addSecs(n).toString(u"HH:mm:ss"_s), QString::number(1 + n % 4));
        records.append({line, line});
    }
    return records;
}

// The processor time of one download of `records` at a site of `employees`; why it did not
// save every record, empty when it did.
nanoseconds downloadTime(int employees, const QList<kl::device_common::SinkRecord>& records,
                         QString& failure) {
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock(QDateTime(QDate(2024, 3, 6), QTime(9, 0)));
    kl::state::AppContext app;
    kl::test::exportToTxtFromOneClock(app, folder.filePath(u"data"_s));
    app.settings.TransFileFormat[0] = u"RITEQ v2"_s;
    QByteArray mapping;
    folder.writeFile(u"data/Employee.txt"_s, employeeFiles(employees, mapping));
    folder.writeFile(u"data/employee_mapping.txt"_s, mapping);

    kl::test::TestRunSession session(app);
    kl::device_common::ListingDevice device(records, PerBlock);
    const nanoseconds before = kl::test::processCpuTime();
    const kl::device_common::DownloadReport report =
        kl::device_common::runClockingDownload(session.clockings(), *session, device,
                                               {.clears = true,
                                                .named = false,
                                                .archive = true,
                                                .extraWrite = {},
                                                .savesEmptyList = false});
    const nanoseconds spent = kl::test::processCpuTime() - before;
    if (!report.complete())
        failure = report.failure;
    else if (report.saved != records.size() || report.rejected != 0)
        failure = u"the download saved %1 of %2 clockings"_s.arg(report.saved).arg(records.size());
    return spent;
}

void BM_AddedByClockingsAtALargeSite(benchmark::State& state) {
    const int sites[] = {SmallSite, LargeSite};
    const int sizes[] = {BaseClockings, BaseClockings + AddedClockings};
    nanoseconds least[2][2];
    for (auto& site : least)
        std::fill(std::begin(site), std::end(site), nanoseconds::max());
    QString failure;
    for (auto _ : state) {
        for (int round = 0; round < Rounds && failure.isEmpty(); ++round) {
            for (int site = 0; site < 2; ++site) {
                for (int size = 0; size < 2; ++size) {
                    const nanoseconds spent =
                        downloadTime(sites[site], clockings(sizes[size], sites[site]), failure);
                    least[site][size] = std::min(least[site][size], spent);
                }
            }
        }
    }
    if (!failure.isEmpty()) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    double added[2];
    for (int site = 0; site < 2; ++site)
        added[site] = double((least[site][1] - least[site][0]).count()) / 1e9;
    const double ratio = added[1] / added[0];
    state.counters["small_site_added_seconds"] = added[0];
    state.counters["large_site_added_seconds"] = added[1];
    state.counters["ratio"] = ratio;
    std::printf("%d clockings add %.3f s of processor time at a site of %d employees and %.3f s "
                "at one of %d: %.2f times (bound %.1f); a download of %d takes %.3f s there\n",
                AddedClockings, added[1], LargeSite, added[0], SmallSite, ratio, MostAddedRatio,
                BaseClockings, double(least[1][0].count()) / 1e9);
    std::fflush(stdout);
    if (!(ratio <= MostAddedRatio))
        state.SkipWithError("the clockings cost the large site more than their bound");
}
BENCHMARK(BM_AddedByClockingsAtALargeSite)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
