#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "state/app_context.h"

// Appending to the day's audit file, one open-write-close per line as the program does.
static void AppendAuditLine(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("KESTRELINK_HOME", home.path().toLocal8Bit());
    kl::state::AppContext app;
    app.settings.AuditLogEnabled = true;
    const QString line = QStringLiteral("Sending STATUS to 0001.0001 IP:127.0.0.1 - OK");
    for (auto _ : state)
        app.log.subWriteLog(kl::base::GeneralLogsFolder, kl::base::AuditPrefix, line);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AppendAuditLine);
