// An archive folder that misses a download's lines, whatever the disk refused: the lines wait
// for a later save, which adds them once the folder takes writes again, and every run until then
// names the folder and the lines it lacks. The program runs against the clock simulators with
// the C library's open, write or flush of some files refused (support/flush_fault.cpp).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "comms/command_line_exit.h"
#include "faulty_disk_site.h"

namespace kl::test {
namespace {

using model::DeviceFamily;

class ArchiveWaitingTest : public FaultyDiskSite {
protected:
    // The words of the last run, where the calling program reads them.
    QString runWords() const { return stderrText + QString::fromLatin1(data("ERROR.TXT")); }

    // After the runs: the payroll file holds the download's `count` lines once, and each archive
    // folder of `archiveFolders` holds each of them once, or every run of `words` named the
    // folder with the count of lines it lacks.
    void expectEveryCopyOrNamed(qsizetype count, const QStringList& archiveFolders,
                                const QStringList& words) const {
        const QStringList payroll = dataLines("Transactions.txt");
        EXPECT_EQ(payroll.size(), count) << payroll.join('\n').toStdString();
        expectEachOnce(payroll);
        for (const QString& archiveFolder : archiveFolders) {
            SCOPED_TRACE(archiveFolder.toStdString());
            const QStringList archive = archiveLines(archiveFolder);
            expectEachOnce(archive);
            const bool whole =
                std::all_of(payroll.begin(), payroll.end(),
                            [&](const QString& line) { return archive.contains(line); });
            if (whole)
                continue;
            const QRegularExpression named("/Archive/" + archiveFolder +
                                           " lacks (the )?[1-9][0-9]* line");
            for (const QString& said : words)
                EXPECT_TRUE(said.contains(named)) << said.toStdString() << "\n"
                                                  << archive.join('\n').toStdString();
        }
    }

    QTemporaryDir logs;
};

// A disk that fills at the write of the clock's pending record, after both archive copies were
// written: every write and flush refused from there on, for one run and for five, then the disk
// is freed. The archive folders end with every line once, or every run names what they lack.
TEST_F(ArchiveWaitingTest, ADiskFullFromThePendingRecordsWriteLeavesNoArchiveShortInSilence) {
    ASSERT_NO_FATAL_FAILURE(addClock(DeviceFamily::Legacy));
    addSecondSlot();
    const QString everyFile = folder.path() + "/*";
    const QString log = logs.filePath("calls.txt");
    runProgram(everyFile, {{"KL_FLUSH_FAULT_CALL", "write,flush"},
                           {"KL_FLUSH_FAULT_SKIP", "1000000"},
                           {"KL_FLUSH_FAULT_CALLS", log}});
    QFile callsFile(log);
    ASSERT_TRUE(callsFile.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromLocal8Bit(callsFile.readAll()).split('\n');
    const qsizetype pendingWrite = calls.indexOf(QRegularExpression(".*/PendingClockings_.*"));
    ASSERT_GT(pendingWrite, 0);
    ASSERT_GT(calls.indexOf(QRegularExpression(".*/Archive/Alternate1/.*")), 0);
    for (const int heldRuns : {1, 5}) {
        SCOPED_TRACE("the disk full for " + std::to_string(heldRuns) + " run(s)");
        ASSERT_NO_FATAL_FAILURE(resetSite());
        for (const QString& name : QDir(folder.filePath("Data2")).entryList({"*Transactions*"}))
            QFile::remove(folder.filePath("Data2/" + name));
        QStringList words;
        for (int run = 0; run < heldRuns; ++run) {
            runProgram(everyFile,
                       {{"KL_FLUSH_FAULT_CALL", "write,flush"},
                        {"KL_FLUSH_FAULT_SKIP", QString::number(run == 0 ? pendingWrite : 0)}});
            words << runWords();
        }
        for (int run = 0; run < 2; ++run) {
            runProgram();
            words << runWords();
        }
        expectEveryCopyOrNamed(2, {"Primary", "Alternate1"}, words.mid(0, words.size() - 1));
        EXPECT_FALSE(journalKept());
    }
}

// Every open of a file in one archive folder refused for one run (a share away), then the folder
// back: the run names the folder with the lines it lacks and where they wait, and the next run
// adds them, in a family that saves a download at once and in one that saves it page by page.
class RefusedArchiveOpenTest : public ArchiveWaitingTest,
                               public ::testing::WithParamInterface<DeviceFamily> {};

TEST_P(RefusedArchiveOpenTest, EveryOpenOfAnArchiveFolderRefusedForARunCostsItNoLine) {
    ASSERT_NO_FATAL_FAILURE(addClock(GetParam()));
    runProgram("*/Archive/Primary/*", {{"KL_FLUSH_FAULT_CALL", "open"}});
    EXPECT_TRUE(
        runWords().contains(QRegularExpression("/Archive/Primary lacks the [1-9][0-9]* line\\(s\\) "
                                               "the save held for it, which wait in ")))
        << runWords().toStdString();
    const QStringList words{runWords()};
    runProgram();
    expectEveryCopyOrNamed(2, {"Primary"}, words);
    const QStringList archive = archiveLines("Primary");
    EXPECT_EQ(archive.size(), 2) << archive.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndPageByPage, RefusedArchiveOpenTest,
                         ::testing::Values(DeviceFamily::Legacy, DeviceFamily::R7));

} // namespace
} // namespace kl::test
