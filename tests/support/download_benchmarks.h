#pragma once

#include <functional>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QString>

#include "model/clock_record.h"
#include "state/app_context.h"
#include "support/sync_calls.h"

namespace kl::test {

// Clockings exported to one TXT file in `dataFolder` (made here), from one clock, 1.2.
inline void exportToTxtFromOneClock(state::AppContext& app, const QString& dataFolder) {
    QDir().mkpath(dataFolder);
    for (int slot = 0; slot < model::ExportSlotCount; ++slot)
        app.settings.TransFileFormat[slot] = QStringLiteral("-");
    app.settings.ClockImportExportDir[0] = dataFolder;
    app.settings.TransFileFormat[0] = QStringLiteral("TXT");
    model::ClockRecord clock;
    clock.SiteNumber = QStringLiteral("1");
    clock.ClockNumber = QStringLiteral("2");
    app.ClockTable.push_back(clock);
}

// Times each iteration's download of `clockings` alone and reports "clockings_per_second":
// `download` sets up, runs the download inside the watch it is given, and says why it failed
// (empty when it did not); a failure ends the benchmark with its reason.
inline void timeDownloads(
    benchmark::State& state, int clockings,
    const std::function<QString(const std::function<void(const std::function<void()>&)>& watch)>&
        download) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString failure = download([&](const std::function<void()>& run) {
            state.ResumeTiming();
            run();
            state.PauseTiming();
        });
        state.ResumeTiming();
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
    }
    state.counters["clockings_per_second"] = benchmark::Counter(
        double(clockings) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Runs syncsOfDownloads(`blocks`, `download`) for each iteration and reports the syncs a block
// costs as `perBlockCounter` and the syncs a download costs as "syncs_per_download"; a failure
// ends the benchmark with its reason. The syncs of the last iteration.
inline SyncsOfDownloads countSyncs(benchmark::State& state, const char* perBlockCounter, int blocks,
                                   const WatchedDownload& download) {
    SyncsOfDownloads syncs;
    for (auto _ : state) {
        QString failure;
        syncs = syncsOfDownloads(blocks, download, failure);
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return syncs;
        }
    }
    state.counters[perBlockCounter] = syncs.perBlock;
    state.counters["syncs_per_download"] = syncs.perDownload;
    return syncs;
}

} // namespace kl::test
