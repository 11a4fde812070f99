// A database load that waits on its reject file (a journal of another mode, a work file whose
// removal the system refuses) while the worker's timer goes on ticking: the site hears of it
// once for each change, and a download that meets the reject file the worker holds is told who
// holds it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include <QDir>
#include <QFile>

#include "export/clocking_line.h"
#include "export/export_writer.h"
#include "export/writer_run.h"
#include "external_db/work_files.h"
#include "platform/journal/append_transaction.h"
#include "rejects_database.h"
#include "support/pinned_clock.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::refusedQueueLines;

class WaitingLoad : public test::RejectsDatabase {
protected:
    // The worker's audit logs, all of them.
    QByteArray workerAuditLog() const {
        QByteArray audit;
        const QString logs = u"Logs/External DataBase Logs"_s;
        for (const QString& name :
             QDir(m_folder.filePath(logs)).entryList({u"LoadClockingsAudit_*"_s}))
            audit += m_folder.readFile(logs + u'/' + name);
        return audit;
    }
    // Steps the machine as its timer does for `duration`, the program's clock going on with it.
    void tickFor(test::PinnedClock& clock, std::chrono::milliseconds duration) {
        constexpr std::chrono::milliseconds Tick = 100ms;
        for (std::chrono::milliseconds passed{}; passed < duration; passed += Tick) {
            m_worker->loadClockings().subLoadClockingsStateMachine();
            clock.advance(Tick);
        }
    }
};

// Three minutes of a load waiting on a reject journal of mode 0644, then on a work file that
// cannot be removed: the worker's audit log grows by each wait's notice once, not by a line a
// tick.
TEST_P(WaitingLoad, TheWorkersAuditLogHearsAWaitOncePerChange) {
    test::PinnedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    m_folder.writeFile(u"Rejected_Transactions.txt.journal"_s, QByteArray());
    ASSERT_EQ(::chmod(QFile::encodeName(journalFile()).constData(), 0644), 0);
    m_folder.writeFile(u"DB_Transactions.txt"_s, refusedQueueLines(2));
    const qsizetype before = workerAuditLog().size();
    tickFor(clock, 3min);
    const QByteArray waitingOnJournal = workerAuditLog().mid(before);
    EXPECT_EQ(waitingOnJournal.count("chmod 600"), 1) << waitingOnJournal.toStdString();
    EXPECT_LT(waitingOnJournal.size(), 2000) << waitingOnJournal.toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(journalFile()).constData(), 0600), 0);
    ASSERT_TRUE(test::setImmutable(workFilePath(), true));
    const qsizetype healed = workerAuditLog().size();
    tickFor(clock, 3min);
    const QByteArray waitingOnRemoval = workerAuditLog().mid(healed);
    EXPECT_LT(waitingOnRemoval.size(), 2000) << waitingOnRemoval.toStdString();
    EXPECT_TRUE(QFile::exists(workFilePath()));
}

// Three minutes of a load waiting on a reject journal of mode 0644, then three on one of mode
// 0640, with the worker's audit lines on: each retry line of the load is written once when the
// wait begins and once when it changes, not a line a second.
TEST_P(WaitingLoad, ItsRetryLinesAreWrittenOncePerChange) {
    m_app.ExtDbSettings.DBAppLogEnabled = true;
    test::PinnedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    m_folder.writeFile(u"Rejected_Transactions.txt.journal"_s, QByteArray());
    m_folder.writeFile(u"DB_Transactions.txt"_s, refusedQueueLines(2));
    const QByteArrayList retryLines{"Reading Clockings from Kestrelink",
                                    "Starting Tempovant DB Export"};
    qsizetype before = workerAuditLog().size();
    for (const mode_t mode : {0644, 0640}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(journalFile()).constData(), mode), 0);
        tickFor(clock, 3min);
        const QByteArray waiting = workerAuditLog().mid(before);
        before += waiting.size();
        for (const QByteArray& line : retryLines)
            EXPECT_EQ(waiting.count(line), 1) << waiting.toStdString();
        EXPECT_LT(waiting.size(), 2000) << waiting.toStdString();
    }
}

// While the removal of its work file waits, the worker holds the reject file: a save of clockings
// with a line the payroll refuses fails, and its words name the worker, not some other program.
TEST_P(WaitingLoad, ARejectFileTheWorkerHoldsIsSaidAsHeldByIt) {
    m_folder.writeFile(u"DB_Transactions.txt"_s, refusedQueueLines(2));
    ASSERT_NO_FATAL_FAILURE(stepUntilTheWorkFileIsTaken());
    ASSERT_TRUE(test::setImmutable(workFilePath(), true));
    runUntilQueueIsStored();
    ASSERT_TRUE(QFile::exists(workFilePath()));

    platform::journal::AppendTransaction unit(exporting::saveJournal(m_app));
    exporting::ExportRefusals refusals;
    QString failure;
    EXPECT_FALSE(exporting::writeExportFiles(
        m_app, exporting::ClockingText(u"0001.0001,I,1000,29/02/2023,08:02:00,,,,,"_s), unit,
        refusals, failure));
    EXPECT_TRUE(failure.contains(m_folder.filePath(u"Data/Rejected_Transactions.txt"_s) +
                                 u": the file is in use by this program's own database worker"_s))
        << failure.toStdString();
    unit.rollBack();
}

INSTANTIATE_TEST_SUITE_P(Engines, WaitingLoad, ::testing::Values("sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
