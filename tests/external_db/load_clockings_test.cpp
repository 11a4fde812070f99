#include "external_db/load_clockings_machine.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

#include <QDir>
#include <QFile>

#include "export/rejected_lines.h"
#include "external_db/external_db_worker.h"
#include "external_db/sql_text.h"
#include "external_db/work_files.h"
#include "external_db_test_database.h"
#include "platform/journal/append_journal.h"
#include "platform/journal/append_transaction.h"
#include "rejects_database.h"
#include "state/app_context.h"
#include "support/immutable_file.h"
#include "support/temp_program_folder.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;
using test::refusedQueueLines;

class LoadClockings : public test::EngineDatabase {};

TEST_P(LoadClockings, StoresEachClockingOnceWithItsTextsAndRefusesUnknownCards) {
    addEmployee(7, u"123"_s, u"A"_s);
    addEmployee(8, u"555"_s, u"L"_s);
    setCounters(41);
    const QByteArray clocking = "0001.0001,I,123,05/03/2024,08:30:15,D1,O'Brien,,,,say \"hi\"\r\n";
    m_folder.writeFile(u"DB_Transactions.txt"_s,
                       clocking + clocking + "0001.0001,I,555,05/03/2024,08:31:00,,,,,\r\n");

    runUntilQueueIsStored();

    EXPECT_FALSE(QFile::exists(workFilePath()));
    EXPECT_FALSE(QFile::exists(m_folder.filePath(u"DB_Transactions.txt"_s)));
    for (const QString& table : {u"tblClockings"_s, u"tblRawClockings"_s}) {
        SCOPED_TRACE(table.toStdString());
        const QList<platform::db::DbRow> rows = select(u"SELECT * FROM "_s + table);
        ASSERT_EQ(rows.size(), 1);
        const platform::db::DbRow& row = rows[0];
        EXPECT_EQ(row.value(0).toInt(), 42);
        EXPECT_EQ(row.value(u"lngEmployeeId"_s).toInt(), 7);
        EXPECT_EQ(row.value(u"strCosting1"_s).toString(), u"O'Brien"_s);
        EXPECT_EQ(row.value(u"strCosting5"_s).toString(), u"say \"hi\""_s);
        EXPECT_EQ(row.value(u"timeClockingMins"_s).toInt(), 510);
        EXPECT_EQ(row.value(u"dtClocking"_s).toDateTime(),
                  QDateTime(QDate(2024, 3, 5), QTime(8, 30)));
    }
    EXPECT_EQ(counter(u"LastClockingId"_s), u"42"_s);
    EXPECT_EQ(counter(u"LastRawClockingId"_s), u"42"_s);
    const QString rejected = QString::fromLatin1(m_folder.readFile(u"Rejected_Transactions.txt"_s));
    EXPECT_TRUE(rejected.contains(u"no active employee has this card number - 0001.0001,I,555"_s))
        << rejected.toStdString();
    EXPECT_FALSE(rejected.contains(u",123,"_s));
}

TEST_P(LoadClockings, TheEngineProbeFindsNoAccessDatabase) {
    setCounters(1);
    m_folder.writeFile(u"DB_Transactions.txt"_s, QByteArray());
    runUntilQueueIsStored();
    EXPECT_EQ(m_worker->link().databaseType(), SqlServerDatabase);
}

TEST_P(LoadClockings, AClaimThatFailsLeavesTheClockingQueuedAndNothingHalfStored) {
    addEmployee(7, u"123"_s, u"A"_s);
    setCounters(41);
    exec(u"DELETE FROM tblSystemVars WHERE strSystemVar = 'LastRawClockingId'"_s);
    m_folder.writeFile(u"DB_Transactions.txt"_s, "0001.0001,I,123,05/03/2024,08:30:15,,,,,\r\n");
    for (int i = 0; i < 10; ++i)
        m_worker->loadClockings().subLoadClockingsStateMachine();
    EXPECT_EQ(m_worker->loadClockings().state(), GlngLCS_WRITE_CLOCKINGS_TO_DB);
    EXPECT_TRUE(QFile::exists(workFilePath()));
    EXPECT_TRUE(select(u"SELECT * FROM tblClockings"_s).isEmpty());
    EXPECT_EQ(counter(u"LastClockingId"_s), u"41"_s);

    // A stop is honoured while the store keeps failing; the work file stays for the next run.
    m_app.ExtDbSettings.LoadClockingsStopState = 1;
    m_worker->loadClockings().subLoadClockingsStateMachine();
    m_worker->loadClockings().subLoadClockingsStateMachine();
    EXPECT_EQ(m_app.ExtDbSettings.LoadClockingsStopState, 2);
    EXPECT_TRUE(QFile::exists(workFilePath()));
}

// Journals of the reject file naming another file of the user, one planted in the shared
// data folder and one in the program folder: the refused clocking is kept, and neither
// journal touches the other file.
TEST_P(LoadClockings, AJournalNamingAnotherFileLeavesThatFileAlone) {
    m_app.settings.ClockImportExportDir[0] = m_folder.filePath(u"Data"_s);
    m_folder.writeFile(u"Data/Payroll.txt"_s, "payroll\r\n");
    struct stat payroll {};
    ASSERT_EQ(::stat(QFile::encodeName(m_folder.filePath(u"Data/Payroll.txt"_s)), &payroll), 0);
    const QByteArray created =
        "1 0 " + QByteArray::number(quint64(payroll.st_dev)) + ' ' +
        QByteArray::number(quint64(payroll.st_ino)) + ' ' +
        QFile::encodeName(m_folder.filePath(u"Data/Payroll.txt"_s)).toPercentEncoding() + '\n';
    m_folder.writeFile(u"Data/Rejected_Transactions.txt.journal"_s, created);
    m_folder.writeFile(u"Rejected_Transactions.txt.journal"_s, created);
    // Written as this program writes its journals, so that it is replayed and its content
    // judged.
    ASSERT_EQ(
        ::chmod(QFile::encodeName(m_folder.filePath(u"Rejected_Transactions.txt.journal"_s)), 0600),
        0);
    setCounters(1);
    m_folder.writeFile(u"DB_Transactions.txt"_s, "0001.0001,I,555,05/03/2024,08:31:00,,,,,\r\n");

    runUntilQueueIsStored();

    EXPECT_EQ(m_folder.readFile(u"Data/Payroll.txt"_s), "payroll\r\n");
    EXPECT_EQ(m_folder.readFile(u"Data/Rejected_Transactions.txt"_s).count("0001.0001,I,555"), 1);
    EXPECT_FALSE(QFile::exists(m_folder.filePath(u"Rejected_Transactions.txt.journal"_s)));
    EXPECT_FALSE(QFile::exists(workFilePath()));
    QByteArray audit;
    for (const QString& name : QDir(m_folder.filePath(u"Logs/External DataBase Logs"_s))
                                   .entryList({u"LoadClockingsAudit_*"_s}))
        audit += m_folder.readFile(u"Logs/External DataBase Logs/"_s + name);
    EXPECT_TRUE(audit.contains("Payroll.txt, which is not a file its writer uses")) << audit.data();
}

// The worker killed as soon as it writes to the reject file, at a slightly different instant
// each round (before the lines are flushed, between that and the work file's removal, or
// after it), then started again: each refused line is in the reject file once.
TEST_P(LoadClockings, AKillAfterTheRejectWriteKeepsEachRefusedLineOnce) {
    if (QString::fromLatin1(GetParam()) != u"sqlite"_s)
        GTEST_SKIP() << "the killed worker shares no server connection";
    m_app.settings.ClockImportExportDir[0] = m_folder.filePath(u"Data"_s);
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath(u"Data"_s)));
    setCounters(1);
    std::mt19937 random(46);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QByteArray line =
            "0001.0001,I,9" + QByteArray::number(round) + ",05/03/2024,08:31:00";
        m_folder.writeFile(u"DB_Transactions.txt"_s, line + ",,,,,\r\n");
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(
            ::inotify_add_watch(watch, QFile::encodeName(m_folder.filePath(u"Data"_s)), IN_MODIFY),
            0);
        const pid_t worker = ::fork();
        ASSERT_GE(worker, 0);
        if (worker == 0) {
            m_worker->loadClockings().restart();
            runUntilQueueIsStored();
            ::_exit(0);
        }
        pollfd written{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&written, 1, 120'000), 1);
        // The kill's random instant is the behaviour under test.
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 1500)(random));
        ::kill(worker, SIGKILL);
        ASSERT_EQ(::waitpid(worker, nullptr, 0), worker);
        ::close(watch);

        // The start of the program, then the worker again while it has a clocking to handle.
        platform::journal::rollBackInterruptedAppends(
            rejectJournal(m_app, u"Rejected_Transactions.txt"_s));
        m_worker->loadClockings().restart();
        if (QFile::exists(workFilePath()) ||
            QFile::exists(m_folder.filePath(u"DB_Transactions.txt"_s)))
            runUntilQueueIsStored();
        EXPECT_EQ(m_folder.readFile(u"Data/Rejected_Transactions.txt"_s).count(line), 1);
        EXPECT_FALSE(QFile::exists(workFilePath()));
    }
}

// The worker killed after its unit journalled 20 refused clockings and wrote them to the reject
// file, before it removed its work file; then one byte of the committed journal damaged: in the
// line of the work file that settles the unit, in the note of the reject file, in the append's
// line or its lines, in the commit, its file names and numbers among them. The start knows the
// record as damaged and sets the journal aside, said in the worker's audit log, and the worker
// goes on: nothing waits for a file the damage made up. A damage after the note of the reject
// file leaves the unit known to have taken no effect (its work file still stands), so the
// reject file is cut back and each refused clocking stands in it once; one in those two lines
// hides whether the unit took effect, and the journal set aside holds its lines.
TEST_P(LoadClockings, ADamagedRecordOfTheRejectJournalIsKnownAsDamaged) {
    if (QString::fromLatin1(GetParam()) != u"sqlite"_s)
        GTEST_SKIP() << "the reject journal is the same whatever the database";
    m_app.settings.ClockImportExportDir[0] = m_folder.filePath(u"Data"_s);
    setCounters(1);
    QByteArray queue;
    QByteArray refused;
    for (int i = 0; i < 20; ++i) {
        const QByteArray clocking = "0001.0001,I,9" + QByteArray::number(10 + i) + ",05/03/2024";
        queue += clocking + ",08:31:00,,,,,\r\n";
        refused += clocking + ",08:31:00 refused\r\n";
    }
    const auto auditLog = [this] {
        QByteArray audit;
        for (const QString& name :
             QDir(m_folder.filePath(u"Logs/External DataBase Logs"_s))
                 .entryList({u"LoadClockingsAudit_*"_s}, QDir::Files, QDir::Name))
            audit += m_folder.readFile(u"Logs/External DataBase Logs/"_s + name);
        return audit;
    };
    const QString rejectFile = u"Data/Rejected_Transactions.txt"_s;
    const QString journalFile = u"Rejected_Transactions.txt.journal"_s;
    // The journal the killed worker left, its work file and the reject file as it left them.
    const auto killedAfterItsSync = [&](QByteArray& journal) {
        m_folder.writeFile(rejectFile, "earlier\r\n");
        QFile::remove(workFilePath());
        m_folder.writeFile(u"TempTransactions.txt"_s, queue);
        const pid_t killed = ::fork();
        ASSERT_GE(killed, 0);
        if (killed == 0) {
            platform::journal::AppendTransaction unit(
                rejectJournal(m_app, u"Rejected_Transactions.txt"_s));
            QString failure;
            ::_exit(unit.settleWith(workFilePath(), failure) &&
                            unit.append(m_folder.filePath(rejectFile), refused, failure) &&
                            unit.sync(failure)
                        ? 0
                        : 1);
        }
        int status = 1;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(m_folder.readFile(rejectFile), "earlier\r\n" + refused);
        journal = m_folder.readFile(journalFile);
        const QList<QByteArray> lines = journal.split('\n');
        ASSERT_TRUE(lines[0].startsWith("V ") && lines[1].startsWith("S ") &&
                    lines[2].startsWith("0 9 ") && lines[3].startsWith("B 9 ") &&
                    journal.endsWith(refused + '\n' + platform::journal::JournalCommitLine))
            << journal.toStdString();
    };
    // Where the journal's lines begin after its version: the work file's, the reject file's note
    // and the append's.
    const auto settled = [](const QByteArray& journal) {
        return journal.indexOf('\n') + 1;
    };
    const auto noted = [&](const QByteArray& journal) {
        return journal.indexOf('\n', settled(journal)) + 1;
    };
    const auto appended = [&](const QByteArray& journal) {
        return journal.indexOf('\n', noted(journal)) + 1;
    };
    const struct {
        const char* name;
        std::function<qsizetype(const QByteArray& journal)> at;
        bool unitKnown;
    } cases[] = {
        {"a digit of the work file's inode",
         [&](const QByteArray& journal) { return journal.indexOf(' ', settled(journal) + 2) + 1; },
         false},
        {"a letter of the work file's name",
         [](const QByteArray& journal) { return journal.indexOf("TempTransactions") + 4; }, false},
        {"a digit of the reject file's size",
         [&](const QByteArray& journal) { return noted(journal) + 2; }, false},
        {"a letter of the reject file's name",
         [&](const QByteArray& journal) { return journal.indexOf("Rejected", noted(journal)); },
         false},
        {"a digit of the append's place",
         [&](const QByteArray& journal) { return appended(journal) + 2; }, true},
        {"a digit of the append's count",
         [&](const QByteArray& journal) {
             return journal.indexOf(' ' + QByteArray::number(refused.size()) + ' ',
                                    appended(journal)) +
                    1;
         },
         true},
        {"a letter of a refused line",
         [&](const QByteArray& journal) { return journal.indexOf(refused) + 100; }, true},
        {"the commit", [](const QByteArray& journal) { return journal.lastIndexOf("\nC #") + 1; },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged;
        ASSERT_NO_FATAL_FAILURE(killedAfterItsSync(damaged));
        const qsizetype at = c.at(damaged);
        damaged[at] = damaged[at] == '9' ? '0' : char(damaged[at] + 1);
        m_folder.writeFile(journalFile, damaged);
        const QByteArray auditBefore = auditLog();

        // The start of the program, then the worker.
        const platform::journal::JournalReplay replay =
            platform::journal::rollBackInterruptedAppends(
                rejectJournal(m_app, u"Rejected_Transactions.txt"_s));
        m_worker->loadClockings().restart();
        runUntilQueueIsStored();

        EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
        EXPECT_FALSE(QFile::exists(m_folder.filePath(journalFile)));
        EXPECT_FALSE(QFile::exists(workFilePath()));
        const QStringList asides =
            QDir(m_folder.path())
                .entryList({u"Rejected_Transactions.txt-not-replayed-*.journal"_s});
        if (asides.size() != 1) {
            ADD_FAILURE() << "set aside: " << asides.join(u' ').toStdString();
            continue;
        }
        EXPECT_EQ(m_folder.readFile(asides.first()), damaged);
        const QString said = QString::fromLatin1(auditLog().mid(auditBefore.size()));
        EXPECT_TRUE(said.contains(m_folder.filePath(asides.first())) &&
                    said.contains(u"the journal is damaged"_s))
            << said.toStdString();
        if (c.unitKnown) {
            const QByteArray rejects = m_folder.readFile(rejectFile);
            for (const QByteArray& line : queue.split('\n')) {
                if (!line.isEmpty()) {
                    EXPECT_EQ(rejects.count(line.left(26)), 1) << line.toStdString();
                }
            }
        }
        // The set-aside journal and the lines it gives beside it.
        for (const QString& aside :
             QDir(m_folder.path()).entryList({u"Rejected_Transactions.txt-not-replayed-*"_s}))
            QFile::remove(m_folder.filePath(aside));
    }
}

// How many of those lines the file holds, and how many of them more than once.
std::pair<int, int> refusedLinesIn(const QByteArray& file, int count) {
    int held = 0;
    int twice = 0;
    for (int n = 0; n < count; ++n) {
        const qsizetype times = file.count(",I,9" + QByteArray::number(100 + n) + ",");
        held += times > 0;
        twice += times > 1;
    }
    return {held, twice};
}

class LoadClockingsOfRejects : public test::RejectsDatabase {};

// The work file cannot be removed for a while once its refused lines are kept (immutable, as a
// backup tool may leave it): it is not read again meanwhile, its removal is tried again at each
// step, and once it goes, each refused line is in the reject file once.
TEST_P(LoadClockingsOfRejects, AWorkFileThatCannotBeRemovedYetKeepsEachRefusedLineOnce) {
    m_folder.writeFile(u"DB_Transactions.txt"_s, refusedQueueLines(20));
    ASSERT_NO_FATAL_FAILURE(stepUntilTheWorkFileIsTaken());
    ASSERT_TRUE(test::setImmutable(workFilePath(), true));

    runUntilQueueIsStored();
    steps(40);
    EXPECT_TRUE(QFile::exists(workFilePath()));
    EXPECT_EQ(refusedLinesIn(m_folder.readFile(u"Data/Rejected_Transactions.txt"_s), 20),
              std::make_pair(20, 0));

    ASSERT_TRUE(test::setImmutable(workFilePath(), false));
    steps(2);
    EXPECT_FALSE(QFile::exists(workFilePath()));
    EXPECT_FALSE(QFile::exists(journalFile()));
    steps(40);
    EXPECT_EQ(refusedLinesIn(m_folder.readFile(u"Data/Rejected_Transactions.txt"_s), 20),
              std::make_pair(20, 0));
}

// A worker killed once it had kept a work file's refused lines, before its work file went and
// after: its journal waits at the next start, with the reject file renamed away meanwhile (a
// person or a tool took it). The moved file holds the lines: no run writes them into a new
// reject file, and the journal waits (the load too, while the work file stands) until the file
// is back, whose lines are then each there once.
TEST_P(LoadClockingsOfRejects, AJournalWaitsForItsRejectFileMovedAway) {
    for (const bool workFileRemoved : {false, true}) {
        SCOPED_TRACE(workFileRemoved ? "the work file removed" : "the work file still there");
        m_folder.writeFile(u"Data/Rejected_Transactions.txt"_s, "earlier\r\n");
        m_folder.writeFile(u"TempTransactions.txt"_s, refusedQueueLines(20));
        const pid_t worker = ::fork();
        ASSERT_GE(worker, 0);
        if (worker == 0) {
            // What the worker does before its kill, the lines as the queue holds them.
            platform::journal::AppendTransaction unit(
                rejectJournal(m_app, exporting::RejectedTransactionsFile));
            QString failure;
            const bool kept = unit.settleWith(workFilePath(), failure) &&
                              unit.append(rejectFile(), refusedQueueLines(20), failure) &&
                              unit.sync(failure);
            if (kept && workFileRemoved)
                ::unlink(QFile::encodeName(workFilePath()).constData());
            ::_exit(kept ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(worker, &status, 0), worker);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(QFile::rename(rejectFile(), m_folder.filePath(u"Data/Taken.txt"_s)));

        // The start of the program, then the worker's cycles.
        platform::journal::rollBackInterruptedAppends(
            rejectJournal(m_app, exporting::RejectedTransactionsFile));
        m_worker->loadClockings().restart();
        steps(40);
        EXPECT_TRUE(QFile::exists(journalFile()));
        EXPECT_EQ(refusedLinesIn(QFile::exists(rejectFile())
                                     ? m_folder.readFile(u"Data/Rejected_Transactions.txt"_s)
                                     : QByteArray(),
                                 20)
                      .first,
                  0);
        EXPECT_EQ(QFile::exists(workFilePath()), !workFileRemoved);

        ASSERT_TRUE(QFile::rename(m_folder.filePath(u"Data/Taken.txt"_s), rejectFile()));
        platform::journal::rollBackInterruptedAppends(
            rejectJournal(m_app, exporting::RejectedTransactionsFile));
        m_worker->loadClockings().restart();
        steps(40);
        EXPECT_FALSE(QFile::exists(journalFile()));
        EXPECT_FALSE(QFile::exists(workFilePath()));
        const QByteArray kept = m_folder.readFile(u"Data/Rejected_Transactions.txt"_s);
        EXPECT_TRUE(kept.startsWith("earlier\r\n"));
        EXPECT_EQ(refusedLinesIn(kept, 20), std::make_pair(20, 0));
    }
}

// The reject file's journal copied back with mode 0644 while clockings are queued: the load
// stops (the journal may hold lines no file has, so it is not replaced unread), and the site
// hears it once, outside the worker's audit log, however many steps meet it: on the dashboard's
// progress lines and the alarm list, naming the journal and what to do. Once the journal is
// 0600 again the load goes on.
TEST_P(LoadClockingsOfRejects, ARejectJournalOfAnotherModeStopsTheLoadAndIsToldOnce) {
    m_folder.writeFile(u"Rejected_Transactions.txt.journal"_s, QByteArray());
    ASSERT_EQ(::chmod(QFile::encodeName(journalFile()).constData(), 0644), 0);
    addEmployee(7, u"123"_s, u"A"_s);
    m_folder.writeFile(u"DB_Transactions.txt"_s,
                       refusedQueueLines(2) + "0001.0001,I,123,05/03/2024,08:30:15,,,,,\r\n");
    for (int cycle = 0; cycle < 5; ++cycle)
        runUntilQueueIsStored();

    const QStringList alarms = m_app.alarm.payrollFaults.takeUnlisted();
    ASSERT_EQ(alarms.size(), 1) << alarms.join(u"\n"_s).toStdString();
    EXPECT_TRUE(alarms[0].contains(journalFile())) << alarms[0].toStdString();
    EXPECT_TRUE(alarms[0].contains(u"chmod 600"_s)) << alarms[0].toStdString();
    EXPECT_EQ(m_app.messageLog.text().count(u"chmod 600"_s), 1)
        << m_app.messageLog.text().toStdString();
    EXPECT_TRUE(QFile::exists(workFilePath()));

    ASSERT_EQ(::chmod(QFile::encodeName(journalFile()).constData(), 0600), 0);
    runUntilQueueIsStored();
    EXPECT_FALSE(QFile::exists(workFilePath()));
    EXPECT_EQ(select(u"SELECT * FROM tblClockings"_s).size(), 1);
    EXPECT_EQ(refusedLinesIn(m_folder.readFile(u"Data/Rejected_Transactions.txt"_s), 2),
              std::make_pair(2, 0));
}

INSTANTIATE_TEST_SUITE_P(Engines, LoadClockingsOfRejects, ::testing::Values("postgres", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Engines, LoadClockings, ::testing::Values("postgres", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
