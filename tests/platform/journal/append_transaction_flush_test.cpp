// A unit whose write or flush fails, as a failing disk's does (support/flush_fault.cpp,
// preloaded into a unit run in a process of its own): a call the system refuses once is met by
// writing again, at its place, what the unit journalled, so the unit goes through with every
// byte on the disk; one refused again fails the unit, which is the unit's only once its journal
// is on the disk, and the journal goes only once its files are.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "append_journal_fixture.h"
#include "support/generous_wait.h"

namespace kl::platform::journal {
namespace {

using AppendTransactionFlushTest = AppendJournalFixture;

TEST_F(AppendTransactionFlushTest, ARefusedCallIsWrittenAgainOnceAndARepeatedOneKeepsTheJournal) {
    const QString journalFile = "*/Unit.journal";
    const QString exportFile = "*/Data/Export.txt";
    const QMap<QString, QString> once{{"KL_FLUSH_FAULT_ONCE", "1"}};
    const QMap<QString, QString> writeOnce{{"KL_FLUSH_FAULT_ONCE", "1"},
                                           {"KL_FLUSH_FAULT_CALL", "write"}};
    const QMap<QString, QString> partWriteOnce{{"KL_FLUSH_FAULT_ONCE", "1"},
                                               {"KL_FLUSH_FAULT_CALL", "write"},
                                               {"KL_FLUSH_FAULT_PARTIAL", "1"}};
    // The third flush refused once: a roll-back's flushes of the file that it cut back and of
    // what stays written go through, the unit's last one is refused.
    const QMap<QString, QString> thirdOnce{{"KL_FLUSH_FAULT_ONCE", "1"},
                                           {"KL_FLUSH_FAULT_SKIP", "2"}};
    // A unit of a megabyte and more.
    constexpr int Large = 250'000;
    const struct {
        const char* name;
        QString failingFiles;
        QMap<QString, QString> fault;
        int times;
        int exitCode;
        // The failure, or empty: "Cannot <step> <journal> or <file>: <reason>".
        QString failure;
        bool journalKept;
        bool unitKept;
        // Units that append the bytes, each but the last ended leaving the flush to the next.
        int units = 1;
        // The last unit appends a line and rolls it back (a new journal then holds its appends,
        // elsewhere than the first one did when the unit created the file), and appends the
        // bytes once more.
        bool undo = false;
        // The file is there before the units, holding "old\r\n"; else they create it.
        bool fileThere = true;
    } cases[] = {
        {"the journal's flush refused",
         journalFile,
         {},
         1,
         2,
         "Cannot write <journal>: No space left on device",
         false,
         false},
        {"the file's flush refused",
         exportFile,
         {},
         1,
         3,
         "Cannot flush <file>: No space left on device",
         true,
         true},
        {"the journal's flush refused once", journalFile, once, 1, 0, {}, false, true},
        {"the file's write refused once", exportFile, writeOnce, 1, 0, {}, false, true},
        {"part of the file's write, then an error",
         exportFile,
         partWriteOnce,
         1,
         0,
         {},
         false,
         true},
        {"the file's flush refused once", exportFile, once, 1, 0, {}, false, true},
        {"a large unit's flush refused once", exportFile, once, Large, 0, {}, false, true},
        {"the flush of units left to flush refused once",
         exportFile,
         once,
         1,
         0,
         {},
         false,
         true,
         3},
        {"the flush of large units left to flush refused once",
         exportFile,
         once,
         Large,
         0,
         {},
         false,
         true,
         3},
        {"the flush after a roll-back refused once",
         exportFile,
         thirdOnce,
         1,
         0,
         {},
         false,
         true,
         2,
         true},
        {"the flush after a roll-back in a unit that created the file refused once",
         exportFile,
         thirdOnce,
         1,
         0,
         {},
         false,
         true,
         1,
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir logs;
        const QString lost = logs.filePath("lost.txt");
        m_folder.writeFile("Data/Export.txt", "old\r\n");
        if (!c.fileThere)
            QFile::remove(data("Export.txt"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", KL_FLUSH_FAULT_LIBRARY);
        environment.insert("KL_FLUSH_FAULT_PATH", c.failingFiles);
        environment.insert("KL_FLUSH_FAULT_LOST", lost);
        for (auto it = c.fault.cbegin(); it != c.fault.cend(); ++it)
            environment.insert(it.key(), it.value());
        QProcess unit;
        unit.setProcessEnvironment(environment);
        unit.start(KL_APPEND_UNIT_RUNNER,
                   {m_folder.filePath("Unit.journal"), data("Export.txt"), "new\r\n",
                    QString::number(c.times), QString::number(c.units), c.undo ? "undo" : ""});
        ASSERT_TRUE(unit.waitForFinished(test::GenerousWaitMs));
        const QString failure = QString::fromLocal8Bit(unit.readAllStandardOutput());
        EXPECT_EQ(unit.exitCode(), c.exitCode) << failure.toStdString();
        if (c.failure.isEmpty()) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        } else {
            const QString expected = QString(c.failure)
                                         .replace("<journal>", m_folder.filePath("Unit.journal"))
                                         .replace("<file>", data("Export.txt"));
            EXPECT_TRUE(failure.startsWith(expected)) << failure.toStdString();
        }
        EXPECT_EQ(QFile::exists(m_folder.filePath("Unit.journal")), c.journalKept);
        // No byte of the file the unit took for being on the disk would be lost to a power cut.
        QFile lostFiles(lost);
        if (c.exitCode == 0 && lostFiles.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(lostFiles.readAll().contains("Export.txt"));
        }

        rollBackInterruptedAppends(journal());

        const QByteArray expected =
            QByteArray(c.fileThere ? "old\r\n" : "") +
            (c.unitKept ? QByteArray("new\r\n").repeated(c.times * (c.units + c.undo))
                        : QByteArray());
        EXPECT_TRUE(m_folder.readFile("Data/Export.txt") == expected);
        EXPECT_FALSE(QFile::exists(m_folder.filePath("Unit.journal")));
        EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
    }
}

// A write or flush refused on both tries, then a kill at each later call (and at each earlier
// one): the roll-back of a unit that created a file, and the drop of an archive file's folder
// in the sync and at the unit's end. Whenever the kill lands, the start's replay leaves the
// payroll file as it was or with the unit's bytes once, the archive file never with them twice,
// and no journal behind that waits for a file; a dropped folder's copy short of a save that took
// effect is named by the start that finds its journal; unkilled, the unit ends as it must.
TEST_F(AppendTransactionFlushTest, AKillAtAnyCallOfAnUndoLeavesAJournalTheStartCompletesOrUndoes) {
    const QByteArray old = "old\r\n";
    const QByteArray added = "old\r\nnew\r\n";
    const struct {
        const char* name;
        // The second file of the unit (the first is Data/Export.txt), and whether it is there
        // before the unit.
        QString second;
        bool secondBefore;
        QString failingFile;
        const char* call;
        int exitCode;
        // What the unkilled unit leaves in the second file; empty: it is gone.
        QByteArray secondAfter;
        bool dropped;
    } cases[] = {
        // Export.txt, written, is cut back after New.txt, which the unit created, is removed.
        {"a payroll write refused twice rolls the unit back",
         "Data/New.txt",
         false,
         "*/Data/New.txt",
         "write",
         2,
         {},
         false},
        {"an archive write refused twice drops its folder", "Archive/Copy.txt", true,
         "*/Archive/Copy.txt", "write", 0, old, true},
        {"an archive flush refused twice drops its folder", "Archive/Copy.txt", true,
         "*/Archive/Copy.txt", "flush", 0, old, true},
        {"a new archive file's flush refused twice drops its folder",
         "Archive/Copy.txt",
         false,
         "*/Archive/Copy.txt",
         "flush",
         0,
         {},
         true},
    };
    const QString journalPath = m_folder.filePath("Unit.journal");
    // What the replay says of a folder the save went on without.
    QStringList leftOut;
    AppendJournal replayed{
        journalPath, filesInFolders({m_folder.filePath("Data"), m_folder.filePath("Archive")}),
        [this](const QString& note) { m_notes << note; },
        [&leftOut](const QString& note) {
            if (note.contains(" lacks "))
                leftOut << note;
        }};
    replayed.droppableGroup = [this](const QString& file) {
        return file.startsWith(m_folder.filePath("Archive/")) ? m_folder.filePath("Archive")
                                                              : QString();
    };
    // Far more calls than the unit makes: a bound, not a count.
    constexpr int MostCalls = 200;
    for (const auto& c : cases) {
        const QString second = m_folder.filePath(c.second);
        const auto begin = [&] {
            QFile::remove(journalPath);
            QFile::remove(m_folder.filePath("Unit-archive-copies.waiting"));
            QFile::remove(second);
            m_folder.writeFile("Data/Export.txt", old);
            if (c.secondBefore)
                m_folder.writeFile(c.second, old);
            else
                QDir().mkpath(QFileInfo(second).absolutePath());
        };
        const QStringList files{data("Export.txt"), second};
        QMap<QString, QString> fault{{"KL_FLUSH_FAULT_PATH", c.failingFile},
                                     {"KL_FLUSH_FAULT_CALL", c.call}};
        // Unkilled.
        {
            SCOPED_TRACE(c.name);
            begin();
            const RunnerResult run = runUnit(journalPath, files, fault);
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
            EXPECT_EQ(run.output.contains("dropped " + m_folder.filePath("Archive") + ": Cannot"),
                      c.dropped)
                << run.output.toStdString();
            EXPECT_FALSE(QFile::exists(journalPath));
            EXPECT_EQ(m_folder.readFile("Data/Export.txt"), c.exitCode == 0 ? added : old);
            EXPECT_EQ(QFile::exists(second), !c.secondAfter.isEmpty());
            if (!c.secondAfter.isEmpty()) {
                EXPECT_EQ(m_folder.readFile(c.second), c.secondAfter);
            }
        }
        fault.insert("KL_FLUSH_FAULT_KILL_PATH", m_folder.filePath("Data/*") + ":" +
                                                     m_folder.filePath("Archive/*") + ":" +
                                                     journalPath + "*");
        bool killed = true;
        for (int call = 0; killed && !HasFailure(); ++call) {
            SCOPED_TRACE(std::string(c.name) + ", killed at call " + std::to_string(call));
            ASSERT_LT(call, MostCalls);
            begin();
            fault.insert("KL_FLUSH_FAULT_KILL_AT", QString::number(call));
            const RunnerResult run = runUnit(journalPath, files, fault);
            killed = run.killed;
            m_notes.clear();
            leftOut.clear();
            const bool journalLeft = QFile::exists(journalPath);
            const JournalReplay replay = rollBackInterruptedAppends(replayed);
            EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
            EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
            EXPECT_TRUE(m_notes.isEmpty()) << m_notes.join('\n').toStdString();
            EXPECT_FALSE(QFile::exists(journalPath));
            const QByteArray payroll = m_folder.readFile("Data/Export.txt");
            EXPECT_TRUE(payroll == old || payroll == added) << payroll.toStdString();
            const QByteArray copy = QFile::exists(second) ? m_folder.readFile(c.second) : "-";
            if (c.dropped) {
                // The archive file holds the unit's bytes once at most, and none of a unit
                // that did not take effect.
                const QByteArray before = c.secondBefore ? old : QByteArray("-");
                EXPECT_TRUE(copy == before ||
                            (payroll == added && copy == (c.secondBefore ? added : "new\r\n")))
                    << copy.toStdString();
                // A copy short of a save that took effect is named by the start that finds the
                // journal, and only then.
                const bool short_ = payroll == added && copy == before;
                EXPECT_EQ(!leftOut.isEmpty(), short_ && journalLeft)
                    << leftOut.join('\n').toStdString();
            } else {
                EXPECT_TRUE(leftOut.isEmpty()) << leftOut.join('\n').toStdString();
                // All or nothing.
                EXPECT_EQ(copy, payroll == added ? QByteArray("new\r\n") : QByteArray("-"));
            }
        }
        EXPECT_GT(fault.value("KL_FLUSH_FAULT_KILL_AT").toInt(), 3);
    }
}

// An archive folder dropped in a sync (its file's write refused twice) takes its record out of
// the journal, which moves the payroll file's record; a flush of the payroll file refused once
// after it is met by writing the bytes again from the journal that stands, for a unit alone and
// for the last of a run of units left to flush, small and large: the payroll file holds each
// unit's bytes once and nothing else, and the archive file none of them.
TEST_F(AppendTransactionFlushTest, AFlushRefusedAfterAFolderWasDroppedWritesWhatTheJournalHolds) {
    const QByteArray old = "old\r\n";
    const struct {
        const char* name;
        int times;
        int units;
    } cases[] = {
        {"one unit", 1, 1},
        {"the last of three units", 1, 3},
        {"the last of three large units", 250'000, 3},
    };
    const QString journalPath = m_folder.filePath("Unit.journal");
    const QString copy = m_folder.filePath("Archive/Copy.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(journalPath);
        m_folder.writeFile("Data/Export.txt", old);
        m_folder.writeFile("Archive/Copy.txt", old);
        const RunnerResult run = runUnit(journalPath, {data("Export.txt"), copy},
                                         {{"KL_FLUSH_FAULT_PATH", copy},
                                          {"KL_FLUSH_FAULT_CALL", "write"},
                                          {"KL_FLUSH_FAULT_ALSO", "flush:" + data("Export.txt")}},
                                         c.times, c.units);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("dropped " + m_folder.filePath("Archive")))
            << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(journalPath));
        const QByteArray payroll = m_folder.readFile("Data/Export.txt");
        EXPECT_TRUE(payroll == old + QByteArray("new\r\n").repeated(c.times * c.units))
            << payroll.left(300).toStdString();
        EXPECT_EQ(m_folder.readFile("Archive/Copy.txt"), old);
    }
}

// A disk that refuses every write and flush from the first write of the archive file on, the
// journal's too, for a unit alone and for the last of a run of units left to flush; then a
// clean start, and the same with a kill at each call after the first refusal (a power cut
// while the disk refused). Whatever comes of the run, the start leaves each file as it was or
// with every unit's bytes once, nothing else, the payroll file with them whenever the run said
// they were saved, and no journal behind.
TEST_F(AppendTransactionFlushTest, ADiskRefusingFromTheFirstArchiveWriteOnLeavesNoByteUnvouched) {
    const QByteArray old = "old\r\n";
    const QString journalPath = m_folder.filePath("Unit.journal");
    const QString copy = m_folder.filePath("Archive/Copy.txt");
    const QStringList files{data("Export.txt"), copy};
    const AppendJournal replayed{
        journalPath, filesInFolders({m_folder.filePath("Data"), m_folder.filePath("Archive")}),
        [this](const QString& note) {
            m_notes << note;
        }};
    const auto begin = [&] {
        QFile::remove(journalPath);
        m_folder.writeFile("Data/Export.txt", old);
        m_folder.writeFile("Archive/Copy.txt", old);
    };
    // Far more calls than the units make: a bound, not a count.
    constexpr int MostCalls = 200;
    for (const int units : {1, 3}) {
        const QByteArray added = old + QByteArray("new\r\n").repeated(units);
        QMap<QString, QString> fault{{"KL_FLUSH_FAULT_PATH", m_folder.path() + "/*"},
                                     {"KL_FLUSH_FAULT_CALL", "write,flush"}};
        QTemporaryDir logs;
        begin();
        fault.insert("KL_FLUSH_FAULT_SKIP", QString::number(MostCalls));
        fault.insert("KL_FLUSH_FAULT_CALLS", logs.filePath("calls.txt"));
        ASSERT_EQ(runUnit(journalPath, files, fault, 1, units).exitCode, 0);
        QFile callsFile(logs.filePath("calls.txt"));
        ASSERT_TRUE(callsFile.open(QIODevice::ReadOnly));
        const QList<QByteArray> calls = callsFile.readAll().split('\n');
        const qsizetype firstArchiveCall = calls.indexOf(QFile::encodeName(copy));
        ASSERT_GE(firstArchiveCall, 0);
        fault.remove("KL_FLUSH_FAULT_CALLS");
        fault.insert("KL_FLUSH_FAULT_SKIP", QString::number(firstArchiveCall));
        fault.insert("KL_FLUSH_FAULT_KILL_PATH", m_folder.path() + "/*");
        // -1: no kill.
        bool killed = true;
        for (qsizetype killAt = -1; (killAt < 0 || killed) && !HasFailure(); ++killAt) {
            SCOPED_TRACE(std::to_string(units) + " units, killed at call " +
                         std::to_string(killAt));
            ASSERT_LT(killAt, MostCalls);
            begin();
            if (killAt >= 0)
                fault.insert("KL_FLUSH_FAULT_KILL_AT", QString::number(firstArchiveCall + killAt));
            const RunnerResult run = runUnit(journalPath, files, fault, 1, units);
            killed = run.killed;
            m_notes.clear();
            const JournalReplay replay = rollBackInterruptedAppends(replayed);
            EXPECT_TRUE(replay.unsettled.isEmpty()) << replay.unsettled.toStdString();
            EXPECT_TRUE(replay.notice.isEmpty()) << replay.notice.toStdString();
            EXPECT_FALSE(QFile::exists(journalPath));
            const QByteArray payroll = m_folder.readFile("Data/Export.txt");
            const QByteArray archived = m_folder.readFile("Archive/Copy.txt");
            EXPECT_TRUE(payroll.startsWith(old) && added.startsWith(payroll) &&
                        payroll.size() % 5 == 0)
                << payroll.toStdString();
            EXPECT_TRUE(archived.startsWith(old) && added.startsWith(archived) &&
                        archived.size() % 5 == 0)
                << archived.toStdString();
            if (!run.killed && run.exitCode == 0) {
                EXPECT_EQ(payroll, added);
            }
        }
    }
}

} // namespace
} // namespace kl::platform::journal
