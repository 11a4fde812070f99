// A save that keeps its journal with the external database on: the disk refuses every write and
// flush from a file of the save on (support/flush_fault.cpp, preloaded), while the database
// worker of the site (this test's, on a SQLite database through ODBC) goes on ticking. Once the
// disk comes back, later downloads save, and the payroll and the database each hold every
// clocking once. A kept journal whose queue file went says to put back in that file only the
// lines the database lacks.
#include <gtest/gtest.h>

#include <memory>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "../external_db/desktop_database.h"
#include "comms/command_line_exit.h"
#include "external_db/external_db_worker.h"
#include "faulty_disk_site.h"
#include "kept_save_journal.h"
#include "support/odbc_sources.h"

namespace kl::test {
namespace {

class QueueFileJournalTest : public FaultyDiskSite {
protected:
    void SetUp() override {
        const QString source = "KLQUEUE" + QString::number(++s_sources);
        OdbcSources::shared().addSqlite(source, m_files.filePath("site.db"));
        platform::db::DbError error;
        ASSERT_TRUE(m_db.open(source, error)) << error.text.toStdString();
        QString failure;
        ASSERT_TRUE(createDesktopTables(m_db, failure)) << failure.toStdString();
        for (int card = 2000; card < 2010; ++card)
            execute("INSERT INTO tblEmployees (lngEmployeeId, strEmpCardNum, strStatus) "
                    "VALUES (?, ?, 'A')",
                    {card, QString::number(card)});
        for (const char* name : {"LastClockingId", "LastRawClockingId"})
            execute("INSERT INTO tblSystemVars (strSystemVar, strSystemValue) VALUES (?, '1')",
                    {QString::fromLatin1(name)});
        site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                          << "Enabled=True"
                          << "ConnectionType=TempovantV3"
                          << "ODBC_DSN=" + source;

        m_app.settings.AuditLogEnabled = true;
        m_app.settings.ClockImportExportDir[0] = folder.filePath("Data");
        model::ExtDbSettingsRecord& settings = m_app.ExtDbSettings;
        settings.Enabled = true;
        settings.ConnectionType = "TempovantV3";
        settings.ODBC_DSN = source;
    }

    void execute(const QString& sql, const QVariantList& values) {
        platform::db::DbError error;
        qint64 rows = 0;
        ASSERT_TRUE(m_db.execute(sql, values, rows, error)) << error.text.toStdString();
    }

    // The site as at its first run: no file of an earlier run, none of its clockings in the
    // database, a worker just started, and the clock holding two clockings.
    void beginAnew() {
        for (const QString& name :
             QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (!QFile::remove(folder.filePath(name)))
                QDir(folder.filePath(name)).removeRecursively();
        }
        ASSERT_TRUE(QDir().mkpath(folder.filePath("Data")));
        execute("DELETE FROM tblClockings", {});
        execute("DELETE FROM tblRawClockings", {});
        m_worker = std::make_unique<external_db::ExternalDbWorker>(m_app);
        m_worker->loadClockings().restart();
        ASSERT_NO_FATAL_FAILURE(clockHolds({"08:00:00", "08:01:00"}, 2000));
    }

    // Steps the worker's load as its timer does, `steps` times.
    void workerTicks(int steps = 60) {
        for (int step = 0; step < steps; ++step)
            m_worker->loadClockings().subLoadClockingsStateMachine();
    }

    // The clockings the database holds, as "<card> <time>", one a row.
    QStringList databaseClockings() {
        QList<platform::db::DbRow> rows;
        platform::db::DbError error;
        EXPECT_TRUE(
            m_db.select("SELECT lngEmployeeId, dtClocking FROM tblClockings", {}, rows, error))
            << error.text.toStdString();
        QStringList clockings;
        for (const platform::db::DbRow& row : rows)
            clockings << row.value(0).toString() + ' ' +
                             row.value(1).toDateTime().time().toString("HH:mm");
        clockings.sort();
        return clockings;
    }
    // The payroll file's clockings in the same form.
    QStringList payrollClockings() const {
        QStringList clockings;
        for (const QString& line : dataLines("Transactions.txt"))
            clockings << line.section(',', 2, 2) + ' ' + line.section(',', 4, 4).left(5);
        clockings.sort();
        return clockings;
    }

    // The index of the first write or flush of a file matching `pattern` in a clean run.
    qsizetype firstCallOnAFileOf(const QString& pattern) {
        const QString log = m_files.filePath("calls.txt");
        runProgram(folder.path() + "/*", {{"KL_FLUSH_FAULT_CALL", "write,flush"},
                                          {"KL_FLUSH_FAULT_SKIP", "1000000"},
                                          {"KL_FLUSH_FAULT_CALLS", log}});
        QFile callsFile(log);
        EXPECT_TRUE(callsFile.open(QIODevice::ReadOnly));
        return QString::fromLocal8Bit(callsFile.readAll())
            .split('\n')
            .indexOf(QRegularExpression(pattern));
    }

    static inline int s_sources = 0;
    QTemporaryDir m_files;
    platform::db::OdbcConnection m_db;
    state::AppContext m_app;
    std::unique_ptr<external_db::ExternalDbWorker> m_worker;
};

// Every write and flush refused from the first write of an archive file, or of the queue file,
// on, while the worker ticks; then the disk comes back for two downloads. Each clocking the
// clock held is once in the payroll file and once in the database.
TEST_F(QueueFileJournalTest, AHealedDiskLetsLaterDownloadsSaveAndTheDatabaseGetsEachClockingOnce) {
    for (const QString& firstRefused :
         {QString(".*/Archive/Primary/Transactions_.*"), QString(".*/DB_Transactions\\.txt$")}) {
        SCOPED_TRACE(firstRefused.toStdString());
        ASSERT_NO_FATAL_FAILURE(beginAnew());
        const qsizetype firstCall = firstCallOnAFileOf(firstRefused);
        ASSERT_GE(firstCall, 0);
        ASSERT_NO_FATAL_FAILURE(beginAnew());

        runProgram(folder.path() + "/*", {{"KL_FLUSH_FAULT_CALL", "write,flush"},
                                          {"KL_FLUSH_FAULT_SKIP", QString::number(firstCall)}});
        EXPECT_TRUE(journalKept()) << stderrText.toStdString();
        workerTicks();

        ASSERT_NO_FATAL_FAILURE(clockHolds({"09:00:00", "09:01:00"}, 2002));
        EXPECT_EQ(runProgram(), comms::CommandLineExit::Done) << stderrText.toStdString();
        ASSERT_NO_FATAL_FAILURE(clockHolds({"10:00:00", "10:01:00"}, 2004));
        EXPECT_EQ(runProgram(), comms::CommandLineExit::Done) << stderrText.toStdString();
        EXPECT_FALSE(journalKept());
        workerTicks();

        const QStringList payroll = payrollClockings();
        EXPECT_EQ(payroll.size(), 6) << payroll.join('\n').toStdString();
        EXPECT_EQ(QSet<QString>(payroll.begin(), payroll.end()).size(), payroll.size());
        EXPECT_EQ(databaseClockings(), payroll);
    }
}

// A kept journal whose queue file is gone (an earlier version's worker took it after loading what
// it held), noted with the file's role, or (an earlier version's) without it: the words give the
// file's lines and say to put back in the queue file only those the database lacks. Followed
// word for word, the database holds each clocking once.
TEST_F(QueueFileJournalTest, AKeptJournalsQueueFileWordsPutBackOnlyWhatTheDatabaseLacks) {
    const QByteArray loaded = "0001.0001,I,2000,02/03/2026,08:00:00,,,,,,\r\n";
    const QByteArray lacking = "0001.0001,I,2001,02/03/2026,08:01:00,,,,,,\r\n";
    const QString queue = folder.filePath("DB_Transactions.txt");
    const QString journal = folder.filePath("SaveInProgress.journal");
    for (const bool roleNoted : {true, false}) {
        SCOPED_TRACE(roleNoted ? "the role noted" : "an earlier version's journal");
        ASSERT_NO_FATAL_FAILURE(beginAnew());
        folder.writeFile("DB_Transactions.txt", loaded);
        workerTicks();
        ASSERT_EQ(databaseClockings(), QStringList{"2000 08:00"});
        folder.writeFile("DB_Transactions.txt", QByteArray());
        folder.writeFile("SaveInProgress.journal",
                         roleNoted ? savedJournal({{queue, loaded + lacking,
                                                    platform::journal::FileRole::Queue}})
                                   : keptSaveJournal(queue, loaded + lacking));
        ASSERT_TRUE(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(QFile::remove(queue));

        runProgram();
        const QString words = stderrText;
        const QRegularExpressionMatch renaming =
            QRegularExpression("mv \"([^\"]+)\" \"([^\"]+)\"").match(words);
        const QRegularExpressionMatch given =
            QRegularExpression("(/\\S+-lines-for-DB_Transactions.txt) holds those lines")
                .match(words);
        ASSERT_TRUE(renaming.hasMatch() && given.hasMatch()) << words.toStdString();
        EXPECT_TRUE(words.contains("put back in the queue file " + queue + " only those it lacks"))
            << words.toStdString();
        EXPECT_FALSE(words.contains("to the payroll")) << words.toStdString();

        // The words followed: the lines file's lines the database lacks go back in the queue.
        ASSERT_TRUE(QFile::rename(renaming.captured(1), renaming.captured(2)));
        QFile linesFile(given.captured(1));
        ASSERT_TRUE(linesFile.open(QIODevice::ReadOnly));
        const QStringList inDatabase = databaseClockings();
        QByteArray putBack;
        for (const QByteArray& line : linesFile.readAll().split('\n')) {
            const QString clocking = QString::fromLatin1(line).section(',', 2, 2) + ' ' +
                                     QString::fromLatin1(line).section(',', 4, 4).left(5);
            if (!line.isEmpty() && !inDatabase.contains(clocking))
                putBack += line + '\n';
        }
        linesFile.close();
        folder.writeFile("DB_Transactions.txt", putBack);
        ASSERT_TRUE(QFile::remove(given.captured(1)));
        ASSERT_TRUE(QFile::remove(renaming.captured(2)));
        workerTicks();
        EXPECT_EQ(databaseClockings(), (QStringList{"2000 08:00", "2001 08:01"}));
    }
}

} // namespace
} // namespace kl::test
