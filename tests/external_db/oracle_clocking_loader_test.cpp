/*
 * Exercises the PeopleSoft load of queued clockings: lines of DB_Transactions.txt are sent in
 * batches to the load procedure, and the reply's record for each clocking decides whether its line
 * goes to the reject file. The OracleLoader fixture points the mode at the engine's test database.
 * Some tests define the load procedure there as a server SQL function. Others build a
 * LoadClockingsMachine over ScriptedProcedures and step it by hand until a condition holds. Each
 * test then reads back the work file, which shrinks as batches are sent, and the
 * rejected-transactions file.
 */
#include "external_db/oracle_clocking_loader.h"

#include <optional>

#include <gtest/gtest.h>

#include <QFile>

#include "external_db/database_link.h"
#include "external_db/load_clockings_machine.h"
#include "external_db/work_files.h"
#include "external_db/worker_logs.h"
#include "external_db_test_database.h"
#include "scripted_procedures.h"
#include "support/pinned_clock.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A work-file line of clock CLK01 for `card` on 25/12/2020 at 08:`minute`.
QByteArray clockingLine(const QByteArray& card, int minute, const QByteArray& clock = "CLK01") {
    // The minute is padded to two digits, so minute 5 gives "08:05:00"; the clock field may be
    // empty, as in the refusal test.
    return clock + ",I," + card +
           ",25/12/2020,08:" + QByteArray::number(minute).rightJustified(2, '0') + ":00,,,,,\r\n";
}

// The PeopleSoft mode on a database of the engine, with the load procedure either the
// database's own or scripted.
class OracleLoader : public test::EngineDatabase {
protected:
    void SetUp() override {
        test::EngineDatabase::SetUp();
        m_app.ExtDbSettings.ConnectionType = u"PeopleSoft"_s;
        // Giving the TNS the DSN makes PeopleSoft mode reach the engine's own test database, where
        // the server tests define the procedure.
        m_app.ExtDbSettings.ODBC_TNS = m_app.ExtDbSettings.ODBC_DSN;
        // A bulk size of 5 is what splits the twelve clockings of the stop test into batches of 5,
        // 5 and 2.
        m_app.ExtDbSettings.MaxBulkWriteSize = 5;
    }
    // A machine that calls the scripted procedures.
    LoadClockingsMachine& scriptedMachine() {
        // emplace replaces any earlier machine, so a second call starts a fresh run over the same
        // procedures, logs and work file; restart puts it at its first state.
        m_machine.emplace(m_app, m_link, m_procedures, m_logs, m_probes);
        m_machine->restart();
        return *m_machine;
    }
    // Steps until `done` holds, at most `maxSteps` times.
    static void stepUntil(LoadClockingsMachine& machine, const std::function<bool()>& done,
                          int maxSteps = 40) {
        // done is checked before each step, so a condition already true costs no step; reaching
        // maxSteps is silent, which is why callers assert afterwards.
        for (int i = 0; i < maxSteps && !done(); ++i)
            machine.subLoadClockingsStateMachine();
    }
    // A missing reject file reads as empty, so an empty check passes both when the file is absent
    // and when it is empty.
    QByteArray rejectedFile() const {
        QFile file(m_app.settings.ClockImportExportDir[0] + u'/' + RejectedTempTransactionFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A missing work file reads as "<missing>", which no real queue content equals.
    QByteArray workFile() const {
        QFile file(workFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The pinned clock lets the retry test pass the wait with advance instead of sleeping.
    test::PinnedClock m_clock{QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
    WorkerLogs m_logs{m_app};
    DatabaseLink m_link{m_app, m_logs};
    test::ScriptedProcedures m_procedures;
    qint32 m_probes = 0;
    std::optional<LoadClockingsMachine> m_machine;
};

using OracleLoaderOnServer = OracleLoader;

TEST_P(OracleLoaderOnServer, SendsTheBatchTextAndKeepsTheRefusedClocking) {
    exec(u"CREATE TABLE sent_batches (batch text)"_s);
    exec(u"CREATE FUNCTION QVX_LOAD_CLOCKING_String(Clock_INFO text, OUT CLOCK_STATUS text) "
         "AS $$ INSERT INTO sent_batches VALUES (Clock_INFO) RETURNING 'Y,a;N,b;'::text $$ "
         "LANGUAGE sql"_s);
    m_folder.writeFile(u"DB_Transactions.txt"_s,
                       clockingLine("01234", 30) + clockingLine("5678", 31));

    runUntilQueueIsStored();

    const QList<platform::db::DbRow> batches = select(u"SELECT batch FROM sent_batches"_s);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].value(0).toString(),
              u"CLK01,01234,25/12/2020 08:30;CLK01,05678,25/12/2020 08:31;"_s);
    EXPECT_EQ(rejectedFile(), "CLK01,05678,25/12/2020,08:31:00,N\r\n");
    EXPECT_FALSE(QFile::exists(workFilePath()));
}

TEST_P(OracleLoaderOnServer, ALongReplyArrivesWhole) {
    // Each status record is 11 characters: 800 of them are longer than the driver's default.
    exec(u"CREATE FUNCTION QVX_LOAD_CLOCKING_String(Clock_INFO text, OUT CLOCK_STATUS text) "
         "AS $$ SELECT repeat('Y,accepted;', length(Clock_INFO) - "
         "length(replace(Clock_INFO, ';', ''))) $$ LANGUAGE sql"_s);
    // A bulk size of 1000 lets all 800 clockings go in as few batches as the text length allows,
    // so replies run to thousands of characters at 11 per record and must be read whole for the
    // work file to clear with nothing rejected.
    m_app.ExtDbSettings.MaxBulkWriteSize = 1000;
    QByteArray queue;
    for (int i = 0; i < 800; ++i)
        queue += clockingLine(QByteArray::number(10000 + i), i % 60);
    m_folder.writeFile(u"DB_Transactions.txt"_s, queue);

    runUntilQueueIsStored();

    EXPECT_FALSE(QFile::exists(workFilePath()));
    EXPECT_TRUE(rejectedFile().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, OracleLoaderOnServer, ::testing::Values("postgres"),
                         [](const auto& info) { return std::string(info.param); });

// Accepts every record of a batch.
std::optional<QString> acceptAll(const QString& batch) {
    // One "Y,ok;" per ';' in the batch, so a batch of five clockings gets five accepting records.
    return u"Y,ok;"_s.repeated(batch.count(u';'));
}

TEST_P(OracleLoader, SendsOneBatchPerStepAndAStopKeepsOnlyTheUnsentClockings) {
    QByteArray queue;
    for (int i = 0; i < 12; ++i)
        queue += clockingLine(QByteArray::number(10001 + i), i);
    m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
    m_procedures.replyFor = acceptAll;

    LoadClockingsMachine& machine = scriptedMachine();
    stepUntil(machine, [&] { return m_procedures.calls.size() == 1; });
    QByteArray remaining;
    for (int i = 5; i < 12; ++i)
        remaining += clockingLine(QByteArray::number(10001 + i), i);
    // After one call the work file already lacks the five sent lines and holds the seven of cards
    // 10006 to 10012.
    EXPECT_EQ(workFile(), remaining);

    m_app.ExtDbSettings.LoadClockingsStopState = 1;
    // Stop state 1 asks the machine to stop, and it sets 2 once stopped; the unsent lines must
    // stay untouched.
    stepUntil(machine, [&] { return m_app.ExtDbSettings.LoadClockingsStopState == 2; });
    ASSERT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 2);
    EXPECT_EQ(workFile(), remaining);

    // The next run sends what the first left, and nothing twice.
    m_app.ExtDbSettings.LoadClockingsStopState = 0;
    LoadClockingsMachine& next = scriptedMachine();
    stepUntil(next, [&] { return !QFile::exists(workFilePath()); });
    // The first run made one call of 5 before stopping and the next run two more, of 5 and 2, so
    // every card appears exactly once in all.
    ASSERT_EQ(m_procedures.calls.size(), 3);
    QStringList counts;
    QString all;
    for (const QString& batch : m_procedures.calls) {
        counts << QString::number(batch.count(u';'));
        all += batch;
    }
    EXPECT_EQ(counts, (QStringList{u"5"_s, u"5"_s, u"2"_s}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(all.count(QString::number(10001 + i)), 1) << i;
    EXPECT_TRUE(rejectedFile().isEmpty());
}

TEST_P(OracleLoader, ABatchTextStaysWithinTheProceduresInput) {
    QByteArray queue;
    for (int i = 0; i < 2500; ++i)
        queue += clockingLine(QByteArray::number(10000 + i), i % 60);
    m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
    m_app.ExtDbSettings.MaxBulkWriteSize = 5000;
    m_procedures.replyFor = acceptAll;
    LoadClockingsMachine& machine = scriptedMachine();
    stepUntil(machine,
              [&] { return !m_procedures.calls.isEmpty() && !QFile::exists(workFilePath()); });
    ASSERT_EQ(m_procedures.calls.size(), 2);
    const QString& first = m_procedures.calls[0];
    EXPECT_LE(first.size(), MaxBatchTextLength);
    // A record such as "CLK01,10000,25/12/2020 08:00;" is 29 characters, so a first batch longer
    // than MaxBatchTextLength - 30 leaves no room for another; with a bulk size of 5000 above the
    // 2500 clockings, the text length alone splits them into two calls.
    EXPECT_GT(first.size(), MaxBatchTextLength - 30); // no room for one more clocking
    EXPECT_EQ(first.count(u';') + m_procedures.calls[1].count(u';'), 2500);
}

TEST_P(OracleLoader, AnUnusableReplyKeepsEveryClockingForTheNextTry) {
    struct Case {
        const char* name;
        std::optional<QString> reply;
        bool callFails;
    };
    // Each reply is unusable for two clockings: its record count is wrong, a field is empty, a
    // comma is missing, it is Null, or the call fails; all must leave both files unchanged.
    const Case cases[] = {
        {"Null", std::nullopt, false},
        {"too few records", u"Y,a;"_s, false},
        {"too many records", u"Y,a;N,b;Y,c;"_s, false},
        {"empty second field", u"Y,;N,b;"_s, false},
        {"empty status", u",a;N,b;"_s, false},
        {"no comma", u"Ya;Nb;"_s, false},
        {"run-time error", u"Y,a;N,b;"_s, true},
    };
    const QByteArray queue = clockingLine("01234", 30) + clockingLine("05678", 31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
        // Resetting the procedures also clears calls and replyFor, so each case counts its calls
        // from zero.
        m_procedures = {};
        m_procedures.reply = c.reply;
        m_procedures.callFails = c.callFails;
        LoadClockingsMachine& machine = scriptedMachine();
        stepUntil(machine, [&] { return m_procedures.calls.size() == 1; });
        // One more step after the call lets the machine handle the reply before the files are
        // checked.
        machine.subLoadClockingsStateMachine();
        EXPECT_EQ(workFile(), queue);
        EXPECT_TRUE(rejectedFile().isEmpty());

        // The database answers again after the retry wait: the same batch goes, once.
        m_procedures.reply = u"Y,a;N,b;"_s;
        m_procedures.callFails = false;
        // Eleven seconds on the pinned clock pass the retry wait, so the next steps send again.
        m_clock.advance(11s);
        stepUntil(machine, [&] { return !QFile::exists(workFilePath()); });
        ASSERT_EQ(m_procedures.calls.size(), 2);
        // The resent batch equals the first, so an unusable reply neither drops nor reorders
        // clockings.
        EXPECT_EQ(m_procedures.calls[1], m_procedures.calls[0]);
        EXPECT_EQ(rejectedFile(), "CLK01,05678,25/12/2020,08:31:00,N\r\n");
        // Removing the reject file keeps the next case's empty-file check meaningful.
        QFile::remove(m_app.settings.ClockImportExportDir[0] + u'/' + RejectedTempTransactionFile);
    }
}

TEST_P(OracleLoader, EveryRefusalIsKeptOnOneLineAndALowerCaseYAccepts) {
    m_folder.writeFile(u"DB_Transactions.txt"_s, clockingLine("01234", 30, "") +
                                                     clockingLine("05678", 31) +
                                                     clockingLine("09999", 32));
    // Only text up to the last ';' forms records, so "after the last" is ignored; lowercase y
    // accepts, and the status "late\r\nline" refuses and is written with CR and LF each turned to
    // a space.
    m_procedures.reply = u"N,x;y,ok;late\r\nline,z;after the last"_s;
    LoadClockingsMachine& machine = scriptedMachine();
    stepUntil(machine,
              [&] { return !m_procedures.calls.isEmpty() && !QFile::exists(workFilePath()); });
    EXPECT_EQ(rejectedFile(), ",01234,25/12/2020,08:30:00,N\r\n"
                              "CLK01,09999,25/12/2020,08:32:00,late  line\r\n");
}

TEST_P(OracleLoader, ABulkWriteSizeBelowOneSendsNothing) {
    const QByteArray queue = clockingLine("01234", 30);
    m_folder.writeFile(u"DB_Transactions.txt"_s, queue);
    m_app.ExtDbSettings.MaxBulkWriteSize = 0;
    m_procedures.replyFor = acceptAll;
    LoadClockingsMachine& machine = scriptedMachine();
    stepUntil(
        machine, [] { return false; }, 30);
    EXPECT_TRUE(m_procedures.calls.isEmpty());
    // With a bulk size of 0 the machine stays at GlngLCS_WRITE_CLOCKINGS_TO_DB for all 30 steps,
    // calls nothing and names the setting in LoadClockingsStatus.
    EXPECT_EQ(machine.state(), GlngLCS_WRITE_CLOCKINGS_TO_DB);
    EXPECT_EQ(workFile(), queue);
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStatus, u"MaxBulkWriteSize must be at least 1"_s);
}

INSTANTIATE_TEST_SUITE_P(Engines, OracleLoader, ::testing::Values("sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
