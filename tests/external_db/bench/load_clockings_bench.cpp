// Load Clockings storing 20,000 clockings into PostgreSQL in mode TempovantV3: clockings per
// second and statements sent per clocking. Run by hand: build/tests/external_db/...
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include "desktop_database.h"
#include "external_db/external_db_worker.h"
#include "external_db/work_files.h"
#include "state/app_context.h"
#include "support/odbc_sources.h"
#include "support/postgres_cluster.h"
#include "support/temp_program_folder.h"

namespace {

using namespace Qt::StringLiterals;

constexpr int Clockings = 20000;
constexpr int Employees = 200;

void LoadClockingsIntoPostgres(benchmark::State& state) {
    QString failure;
    kl::test::PostgresCluster* cluster = kl::test::PostgresCluster::shared(failure);
    if (!cluster) {
        state.SkipWithError(failure.toStdString().c_str());
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString source = u"klbench"_s + QString::number(++round);
        cluster->createDatabase(source, failure);
        kl::test::OdbcSources::shared().addPostgres(source, cluster->socketFolder(), source,
                                                    kl::test::PostgresCluster::userName());
        kl::platform::db::OdbcConnection db;
        kl::platform::db::DbError error;
        db.open(source, error);
        kl::test::createDesktopTables(db, failure);
        qint64 rows = 0;
        for (int e = 0; e < Employees; ++e)
            db.execute(u"INSERT INTO tblEmployees (lngEmployeeId, strEmpCardNum, strStatus) "
                       u"VALUES (?, ?, 'A')"_s,
                       {e, QString::number(1000 + e)}, rows, error);
        for (const char* name : {"LastClockingId", "LastRawClockingId"})
            db.execute(u"INSERT INTO tblSystemVars VALUES (?, '0')"_s, {QString::fromLatin1(name)},
                       rows, error);
        kl::test::TempProgramFolder folder;
        QByteArray queue;
        for (int i = 0; i < Clockings; ++i) {
            const int minutes = i / Employees;
            queue += QStringLiteral("0001.0001,I,%1,%2/03/2024,%3:%4:00,D,C1,,,,\r\n")
                         .arg(1000 + i % Employees)
                         .arg(1 + minutes / 1440, 2, 10, QLatin1Char('0'))
                         .arg(minutes % 1440 / 60, 2, 10, QLatin1Char('0'))
                         .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                         .toLatin1();
        }
        folder.writeFile(u"DB_Transactions.txt"_s, queue);
        kl::state::AppContext app;
        app.settings.ClockImportExportDir[0] = folder.path();
        app.ExtDbSettings.Enabled = true;
        app.ExtDbSettings.ConnectionType = u"TempovantV3"_s;
        app.ExtDbSettings.ODBC_DSN = source;
        app.ExtDbSettings.ODBC_USER_ID = kl::test::PostgresCluster::userName();
        kl::external_db::ExternalDbWorker worker(app);
        kl::external_db::LoadClockingsMachine& machine = worker.loadClockings();
        machine.restart();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        // A handful of steps take the file over and store it; the bound only guards a run
        // that cannot connect.
        for (int step = 0;
             step < 100 && (QFile::exists(folder.filePath(u"DB_Transactions.txt"_s)) ||
                            QFile::exists(kl::external_db::workFilePath()));
             ++step)
            machine.subLoadClockingsStateMachine();
        const double seconds = timer.nsecsElapsed() / 1e9;

        state.PauseTiming();
        const qint64 statements = worker.link().connection()->statementCount();
        QList<kl::platform::db::DbRow> stored;
        db.select(u"SELECT COUNT(*) FROM tblClockings"_s, {}, stored, error);
        state.counters["stored"] = stored.isEmpty() ? 0 : stored[0].value(0).toInt();
        state.counters["clockings_per_second"] = Clockings / seconds;
        state.counters["statements_per_clocking"] = double(statements) / Clockings;
        state.ResumeTiming();
    }
}
BENCHMARK(LoadClockingsIntoPostgres)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
