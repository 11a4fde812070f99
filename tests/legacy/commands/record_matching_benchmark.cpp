#include <algorithm>
#include <random>

#include <benchmark/benchmark.h>

#include "legacy/commands/record_matching.h"
#include "support/standalone_error_reporter.h"
#include "support/temp_program_folder.h"

namespace {

using namespace kl::legacy::commands;

constexpr int Lines = 50'000;
// A thousand lines are meant for every clock, the rest spread evenly over the clocks.
constexpr int AllClocksLines = 1'000;

QString clockKey(int clock) {
    return QStringLiteral("0001.%1").arg(clock + 1, 4, 10, QLatin1Char('0'));
}

// An employee file as the loader leaves it: the lines in a shuffled file order, then the
// spare record.
FileDetailsTable uploadTable(int clocks) {
    std::mt19937 random(50'000);
    FileDetailsTable table;
    table.reserve(Lines + 1);
    for (int i = 0; i < Lines; ++i) {
        const QString key = i < AllClocksLines ? AllClocksKey : clockKey(i % clocks);
        table.push_back({key, QStringLiteral("%1,Employee number %1,Welcome ").arg(100000 + i)});
    }
    std::shuffle(table.begin(), table.end(), random);
    table.emplace_back();
    return table;
}

// One upload run's matching: sort and number once, gather the all-clocks lines, then every
// clock's lines and packet count.
void MatchUploadFileForAllClocks(benchmark::State& state) {
    const int clocks = int(state.range(0));
    kl::test::TempProgramFolder folder;
    kl::test::StandaloneErrorReporter reporter;
    kl::base::ErrorReporter& errors = reporter.errors;
    FileDetailsTable table;
    QString payload;
    const FileDetailsTable loaded = uploadTable(clocks);
    qint64 packets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        table = loaded;
        state.ResumeTiming();

        const qint64 upper = qint64(table.size()) - 1;
        if (!blnSortFileDetails(errors, table) || !blnResequenceInputFile(errors, table))
            state.SkipWithError("sorting failed");
        bool found = false;
        qint64 index = -1;
        QString allClocksLines;
        blnSearchWildCards(errors, table, 0, upper, FirstAllClocksKey, found, index,
                           allClocksLines);
        const ClockKeyIndex keys(table);
        packets = 0;
        for (int clock = 0; clock < clocks; ++clock) {
            if (!blnSearchSpecificCards(errors, table, keys, 0, upper, clockKey(clock), payload))
                state.SkipWithError("a clock got no lines");
            packets += lngFindNoOfPacketsToSend(payload);
        }
        benchmark::DoNotOptimize(packets);
    }
    state.counters["packets"] = double(packets);
}
BENCHMARK(MatchUploadFileForAllClocks)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

} // namespace
