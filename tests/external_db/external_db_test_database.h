/*
 * A parameterised gtest fixture that gives each test a fresh data source backed either by a
 * database in the shared PostgreSQL cluster or by an SQLite file in a temporary directory. SetUp
 * registers the source, opens m_db on it, creates the desktop tables, fills m_app's settings and
 * only then builds the worker and restarts its load-clockings machine. The helpers exec, select,
 * setCounters and counter read and write through the same m_db the worker's tables live in.
 * runUntilQueueIsStored drives the machine one step at a time.
 */
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "desktop_database.h"
#include "external_db/external_db_worker.h"
#include "state/app_context.h"
#include "support/odbc_sources.h"
#include "support/postgres_cluster.h"
#include "support/temp_program_folder.h"

namespace kl::test {

// A desktop database with its tables on the engine named by the parameter ("postgres": a
// database of the binary's PostgreSQL cluster; "sqlite": a file through the SQLite driver),
// reached by a data source name, and a worker in mode TempovantV3 set up to use it.
class EngineDatabase : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        using namespace Qt::StringLiterals;
        // s_sources is never reset, so each test in the process gets its own name, e.g. the third
        // test gets KLSITE3, and its Postgres database is named klsite3.
        const QString source = u"KLSITE"_s + QString::number(++s_sources);
        if (QString::fromLatin1(GetParam()) == u"postgres"_s) {
            QString failure;
            PostgresCluster* cluster = PostgresCluster::shared(failure);
            // A fatal assertion here returns from SetUp, and gtest then skips the test body.
            ASSERT_NE(cluster, nullptr) << failure.toStdString();
            ASSERT_TRUE(cluster->createDatabase(source.toLower(), failure))
                << failure.toStdString();
            OdbcSources::shared().addPostgres(source, cluster->socketFolder(), source.toLower(),
                                              PostgresCluster::userName());
        } else {
            OdbcSources::shared().addSqlite(source, m_files.filePath(u"site.db"_s));
        }
        platform::db::DbError error;
        ASSERT_TRUE(m_db.open(source, error)) << error.text.toStdString();
        QString failure;
        ASSERT_TRUE(createDesktopTables(m_db, failure)) << failure.toStdString();

        m_app.settings.AuditLogEnabled = true;
        m_app.settings.LogGeneralErrors = true;
        // Tests write DB_Transactions.txt into m_folder, because this entry points the import
        // folder there.
        m_app.settings.ClockImportExportDir[0] = m_folder.path();
        model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
        s.Enabled = true;
        s.ConnectionType = u"TempovantV3"_s;
        s.ODBC_DSN = source;
        // This user id is set for both engines, including SQLite.
        s.ODBC_USER_ID = PostgresCluster::userName();
        m_worker = std::make_unique<external_db::ExternalDbWorker>(m_app);
        m_worker->loadClockings().restart();
    }

    void exec(const QString& sql, const QVariantList& values = {}) {
        platform::db::DbError error;
        qint64 rows = 0;
        // ASSERT here returns only from exec, so the calling test keeps running after a failed
        // statement.
        ASSERT_TRUE(m_db.execute(sql, values, rows, error)) << error.text.toStdString();
    }
    QList<platform::db::DbRow> select(const QString& sql) {
        QList<platform::db::DbRow> rows;
        platform::db::DbError error;
        // On failure this records a non-fatal error and returns an empty list.
        EXPECT_TRUE(m_db.select(sql, {}, rows, error)) << error.text.toStdString();
        return rows;
    }
    void addEmployee(int id, const QString& card, const QString& status) {
        exec(QStringLiteral("INSERT INTO tblEmployees (lngEmployeeId, strEmpCardNum, strStatus) "
                            "VALUES (?, ?, ?)"),
             {id, card, status});
    }
    void setCounters(int value) {
        // Both counters get the same value; with 41, the next stored clocking is expected to get
        // id 42.
        for (const char* name : {"LastClockingId", "LastRawClockingId"})
            exec(QStringLiteral(
                     "INSERT INTO tblSystemVars (strSystemVar, strSystemValue) VALUES (?, ?)"),
                 {QString::fromLatin1(name), QString::number(value)});
    }
    QString counter(const QString& name) {
        QList<platform::db::DbRow> rows;
        platform::db::DbError error;
        m_db.select(
            QStringLiteral("SELECT strSystemValue FROM tblSystemVars WHERE strSystemVar = ?"),
            {name}, rows, error);
        // The select's result is not checked, so a failed query and a missing row both give an
        // empty string.
        return rows.isEmpty() ? QString() : rows[0].value(0).toString();
    }
    // Steps the machine until it has removed a work file and started its cycle again.
    void runUntilQueueIsStored(int maxSteps = 60) {
        external_db::LoadClockingsMachine& machine = m_worker->loadClockings();
        for (int i = 0; i < maxSteps; ++i) {
            const qint32 before = machine.state();
            machine.subLoadClockingsStateMachine();
            // The state is read before the step, so the loop returns just after the step taken in
            // GlngLCS_REMOVE_RENAMED; if that state is not reached within maxSteps, a non-fatal
            // failure reports the load status.
            if (before == external_db::GlngLCS_REMOVE_RENAMED)
                return;
        }
        ADD_FAILURE() << "the queue was not stored; status "
                      << m_app.ExtDbSettings.LoadClockingsStatus.toStdString();
    }

    // This counter is shared by every test in the process.
    static inline int s_sources = 0;
    TempProgramFolder m_folder;
    QTemporaryDir m_files;
    state::AppContext m_app;
    platform::db::OdbcConnection m_db;
    // Members are destroyed in reverse order, so the worker goes first, then the connection, m_app
    // and the folders.
    std::unique_ptr<external_db::ExternalDbWorker> m_worker;
};

} // namespace kl::test
