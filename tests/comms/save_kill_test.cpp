// A kill at every write and flush of a download's save, and of the second try a refused write
// of the payroll file starts (support/flush_fault.cpp): once a clean run follows, the payroll
// file and the archive hold every clocking of the clock once, for a legacy clock and a clock
// of a paging family. The same for the undo a write refused twice starts: the roll-back of the
// save, or the take-back of the archive copy; no run waits for a file the program removed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "faulty_disk_site.h"

namespace kl::test {
namespace {

using model::DeviceFamily;

class SaveKillTest : public FaultyDiskSite {
protected:
    // Begins the site anew with one clock of `family` holding its clockings, and none of the
    // files the runs wrote.
    void beginSite(DeviceFamily family) {
        site.clocks.clear();
        for (const QString name : {"Archive", "Logs"})
            QDir(folder.filePath(name)).removeRecursively();
        QDir dataFolder(folder.filePath("Data"));
        for (const QString& name : dataFolder.entryList({"*Transactions*"}))
            dataFolder.remove(name);
        QDir programFolder(folder.path());
        for (const QString& name : programFolder.entryList({"PendingClockings_*", "*.journal"}))
            programFolder.remove(name);
        if (family == DeviceFamily::Legacy) {
            sim.stop();
            ASSERT_NO_FATAL_FAILURE(addClock(family));
            return;
        }
        // A simulator of its own each time, holding the clockings again.
        m_r7 = std::make_unique<R7ClockSim>();
        QJsonArray clockings;
        for (const char* id : {"c1", "c2", "c3"})
            clockings.append(QJsonObject{{"ID", id},
                                         {"Direction", "I"},
                                         {"CardID", id},
                                         {"DateTime", "2022-03-05T14:07:09"}});
        ASSERT_TRUE(
            m_r7->start(QJsonObject{{"user", ""}, {"password", ""}, {"clockings", clockings}}))
            << m_r7->failure().toStdString();
        TestClock dock = tcpClock("1", "Dock", m_r7->port());
        dock.family = family;
        site.clocks << dock;
        writeSite();
    }

    // The files of a save: its journal, the pending record, the payroll and archive files.
    QString saveFiles() const {
        return QStringList{folder.filePath("SaveInProgress.journal"),
                           folder.filePath("PendingClockings_*"), folder.filePath("Data/*"),
                           folder.filePath("Archive/*")}
            .join(':');
    }

    // The payroll file holds `count` clockings, each once, and the archive the same.
    void expectPayrollAndArchiveOnce(qsizetype count) const {
        const QMap<QString, QStringList> saved = savedLines();
        QStringList payroll = saved.value("Data/Transactions.txt");
        QStringList archive;
        for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
            if (file.key().startsWith("Archive/Primary/Transactions_"))
                archive << file.value();
        }
        EXPECT_EQ(payroll.size(), count) << payroll.join('\n').toStdString();
        expectEachOnce(payroll);
        payroll.sort();
        archive.sort();
        EXPECT_EQ(archive, payroll);
    }

    // The payroll file holds `count` clockings, each once, and so does the reject file; the
    // archive, whose file the system refused, holds none of them twice, and none the payroll
    // file lacks.
    void expectPayrollOnceArchiveAtMostOnce(qsizetype count) const {
        const QMap<QString, QStringList> saved = savedLines();
        const QStringList payroll = saved.value("Data/Transactions.txt");
        EXPECT_EQ(payroll.size(), count) << payroll.join('\n').toStdString();
        expectEachOnce(payroll);
        expectEachOnce(saved.value("Data/Rejected_Transactions.txt"));
        QStringList archive;
        for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
            if (file.key().startsWith("Archive/Primary/Transactions_"))
                archive << file.value();
        }
        expectEachOnce(archive);
        for (const QString& line : archive)
            EXPECT_TRUE(payroll.contains(line)) << line.toStdString();
    }

    // Runs `killedRun` with a kill at call 0, 1, 2 ... of the save until a run goes through
    // unkilled, each followed by a run with no fault and `checkAfter`: the save of a few
    // clockings makes more than 10 calls and far fewer than 400, a bound, not a count.
    void atEveryKillPoint(const std::string& what, const std::function<void(int call)>& killedRun,
                          const std::function<void()>& checkAfter) {
        constexpr int MostCalls = 400;
        int call = 0;
        for (bool wasKilled = true; wasKilled && !HasFailure(); ++call) {
            SCOPED_TRACE(what + ", killed at call " + std::to_string(call));
            ASSERT_LT(call, MostCalls);
            killedRun(call);
            wasKilled = killed;
            runProgram();
            EXPECT_FALSE(killed);
            checkAfter();
        }
        EXPECT_GT(call, 10);
    }

    std::unique_ptr<R7ClockSim> m_r7;
};

TEST_F(SaveKillTest, AKillAtAnyCallOfASaveOrItsSecondTryLosesAndDoublesNothing) {
    const struct {
        DeviceFamily family;
        qsizetype payrollLines;
        // The payroll file's call refused once: "write" or "flush".
        const char* refused;
    } cases[] = {{DeviceFamily::Legacy, 2, "write"},
                 {DeviceFamily::Legacy, 2, "flush"},
                 {DeviceFamily::R7, 3, "write"},
                 {DeviceFamily::R7, 3, "flush"}};
    for (const auto& c : cases) {
        atEveryKillPoint(
            "family " + std::to_string(int(c.family)) + ", " + c.refused + " refused",
            [&](int call) {
                ASSERT_NO_FATAL_FAILURE(beginSite(c.family));
                runProgram("*/Data/Transactions.txt",
                           {{"KL_FLUSH_FAULT_CALL", c.refused},
                            {"KL_FLUSH_FAULT_ONCE", "1"},
                            {"KL_FLUSH_FAULT_KILL_AT", QString::number(call)},
                            {"KL_FLUSH_FAULT_KILL_PATH", saveFiles()}});
            },
            [&] { expectPayrollAndArchiveOnce(c.payrollLines); });
    }
}

// A write refused on both tries, then a kill at each call after it (and before): of the payroll
// file, whose save is rolled back, and of the archive file, whose copy is taken back while the
// payroll file keeps the save. Every undo puts its journal on the disk before it cuts or removes
// a file, so that the run after, with no one's act, saves and clears as usual, each clocking
// once in the payroll and reject files and never twice in the archive.
TEST_F(SaveKillTest, AKillAtAnyCallOfAnUndoLeavesTheSiteSavingAgain) {
    const struct {
        DeviceFamily family;
        qsizetype payrollLines;
        const char* refusedFile;
    } cases[] = {{DeviceFamily::Legacy, 2, "*/Data/Transactions.txt"},
                 {DeviceFamily::Legacy, 2, "*/Archive/Primary/Transactions_*"},
                 {DeviceFamily::R7, 3, "*/Data/Transactions.txt"},
                 {DeviceFamily::R7, 3, "*/Archive/Primary/Transactions_*"}};
    for (const auto& c : cases) {
        atEveryKillPoint(
            "family " + std::to_string(int(c.family)) + ", " + c.refusedFile + " refused twice",
            [&](int call) {
                ASSERT_NO_FATAL_FAILURE(beginSite(c.family));
                // Files an earlier download wrote are cut back by the undo, after it removed
                // those this save created: a kill in between finds them cut.
                folder.writeFile("Data/Transactions.txt",
                                 "0000.0000,I,0000,01/03/2026,07:00:00,,,,,,\r\n");
                folder.writeFile("Data/Rejected_Transactions.txt",
                                 "an earlier line kept aside\r\n");
                // The journal's replacement is written to a temporary file beside it.
                runProgram(c.refusedFile,
                           {{"KL_FLUSH_FAULT_CALL", "write"},
                            {"KL_FLUSH_FAULT_KILL_AT", QString::number(call)},
                            {"KL_FLUSH_FAULT_KILL_PATH",
                             saveFiles() + ':' + folder.filePath("SaveInProgress.journal*")}});
            },
            [&] {
                EXPECT_FALSE(journalKept()) << stderrText.toStdString();
                expectPayrollOnceArchiveAtMostOnce(c.payrollLines + 1);
            });
    }
}

} // namespace
} // namespace kl::test
