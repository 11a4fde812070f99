#pragma once

#include <functional>

#include <benchmark/benchmark.h>

#include <QString>

namespace kl::test {

// Times each iteration's download alone: `download` sets up, runs the download inside the
// watch it is given, and says why it failed (empty when it did not); a failure ends the
// benchmark with its reason.
inline void timeDownloads(
    benchmark::State& state,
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
}

} // namespace kl::test
