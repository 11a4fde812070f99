#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "export/archive_writer.h"
#include "export/clocking_line.h"
#include "export/export_writer.h"
#include "state/app_context.h"

namespace {

constexpr int ClockingCount = 100'000;

QString clockingText(int count = ClockingCount) {
    QByteArray text;
    text.reserve(qsizetype(count) * 48);
    for (int i = 0; i < count; ++i) {
        text += "0001.0002,";
        text += i % 2 ? "O," : "I,";
        text += QByteArray::number(10000 + i % 90000);
        text += ",05/03/2024,08:";
        text += QByteArray::number(10 + i % 50);
        text += ":00,,";
        text += QByteArray::number(1 + i % 4);
        text += ",,,,\r\n";
    }
    return QString::fromLatin1(text);
}

qint64 folderBytes(const QString& path) {
    qint64 total = 0;
    QDir dir(path);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        total += info.isDir() ? folderBytes(info.filePath()) : info.size();
    return total;
}

struct Trial {
    double writersSeconds = 0;
    double copySeconds = 0;
    qint64 bytes = 0;
    bool ok = false;
};

// One download of 100,000 clockings through five export slots of different formats and their
// archive copies, as a clocking source hands them over: the text read once for both writers.
// Then the same bytes, every file written, copied with cp.
Trial runTrial(bool withQueue, const QString& text) {
    QTemporaryDir home;
    QTemporaryDir copyTarget;
    qputenv("KESTRELINK_HOME", home.path().toLocal8Bit());
    kl::state::AppContext app;
    app.ClockTable.push_back({});
    app.ClockTable[0].ClockName = QStringLiteral("Front Door");
    app.ExtDbSettings.Enabled = withQueue;
    app.ExtDbSettings.ConnectionType = QStringLiteral("PeopleSoft");
    const char* formats[] = {"TXT", "KRONOS", "PayGlobal", "RITEQ", "Drake v1"};
    for (int slot = 0; slot < kl::model::ExportSlotCount; ++slot) {
        const QString folder = home.filePath(QStringLiteral("slot%1").arg(slot));
        QDir().mkpath(folder);
        app.settings.ClockImportExportDir[slot] = folder;
        app.settings.TransFileFormat[slot] = QString::fromLatin1(formats[slot]);
    }

    Trial trial;
    QElapsedTimer timer;
    timer.start();
    {
        const kl::exporting::ClockingText clockings(text);
        trial.ok = kl::exporting::blnWritePacketToEmpRecsFile(app, clockings) &&
                   kl::exporting::blnWritePacketToArchiveFile(app, clockings);
    }
    trial.writersSeconds = timer.nsecsElapsed() / 1e9;

    trial.bytes = folderBytes(home.path());
    timer.restart();
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-r"), home.path(), copyTarget.filePath("copy")});
    trial.copySeconds = timer.nsecsElapsed() / 1e9;
    qunsetenv("KESTRELINK_HOME");
    return trial;
}

// One trial before the timed ones lets the allocator and the file system settle, as they
// have in a program that runs for months. The sums of the timed trials' times; the bytes of
// the last.
Trial runTimedTrials(benchmark::State& state, bool withQueue, const QString& text) {
    runTrial(withQueue, text);
    Trial total;
    for (auto _ : state) {
        const Trial trial = runTrial(withQueue, text);
        if (!trial.ok)
            state.SkipWithError("the writers failed");
        state.SetIterationTime(trial.writersSeconds);
        total.writersSeconds += trial.writersSeconds;
        total.copySeconds += trial.copySeconds;
        total.bytes = trial.bytes;
    }
    return total;
}

// The argument 1 adds the integration queue to the five slots.
void BM_ExportAndArchive100k(benchmark::State& state) {
    const Trial total = runTimedTrials(state, state.range(0) == 1, clockingText());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bytes_written"] = static_cast<double>(total.bytes);
    state.counters["cp_ms"] = total.copySeconds / iterations * 1e3;
    state.counters["writers_over_cp"] = total.writersSeconds / total.copySeconds;
}
BENCHMARK(BM_ExportAndArchive100k)
    ->ArgName("queue")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The same through the five slots and the archive for a small and a very large download: the
// cost of a line must not grow with the size of the download.
void BM_ExportPerLine(benchmark::State& state) {
    const int lines = int(state.range(0));
    const Trial total = runTimedTrials(state, false, clockingText(lines));
    state.counters["us_per_line"] =
        total.writersSeconds / static_cast<double>(state.iterations()) / lines * 1e6;
}
BENCHMARK(BM_ExportPerLine)
    ->ArgName("lines")
    ->Arg(10'000)
    ->Arg(320'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Parse(benchmark::State& state) {
    const QString text = clockingText();
    for (auto _ : state) {
        kl::exporting::ClockingText parsed(text);
        benchmark::DoNotOptimize(parsed.lines().size());
    }
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
void BM_Latin1(benchmark::State& state) {
    const QString text = clockingText();
    for (auto _ : state) {
        QByteArray b = text.toLatin1();
        benchmark::DoNotOptimize(b.size());
    }
}
BENCHMARK(BM_Latin1)->Unit(benchmark::kMillisecond);
} // namespace
