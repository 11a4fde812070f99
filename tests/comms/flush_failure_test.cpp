// A save whose files cannot be put on the disk once the clock is cleared: the program runs with
// its flushes of one file failing (support/flush_fault.cpp), EIO first and ENOSPC from then on.
// The run fails as carried out but failed, naming the file and the system's reason for its
// second try where the site reads it; the save
// journal, the only copy known to be on the disk, stays (an archive file is left out with its
// folder instead); and the next clean run completes the files from it without writing a line
// twice.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "comms/command_line_exit.h"
#include "faulty_disk_site.h"

namespace kl::test {
namespace {

using model::DeviceFamily;

// A family's clock, and the file of its save whose flushes fail: its path's pattern
// (fnmatch), and how the failure names it (a regular expression).
struct FaultyFile {
    DeviceFamily family;
    const char* pattern;
    const char* said;
    // An archive file is left out with its folder rather than keep the journal.
    bool leftOut = false;
};

class FlushFailureTest : public FaultyDiskSite, public ::testing::WithParamInterface<FaultyFile> {
protected:
    // Runs with the payroll file's first flush refused once: the run ends with `exitCode`,
    // every line of the payroll file `lines` on the disk once, and no journal kept.
    void expectAFlushRefusedOnceMended(int exitCode, qsizetype lines) {
        const QString lost = folder.filePath("lost pages.txt");
        EXPECT_EQ(runProgram("*/Data/Transactions.txt",
                             {{"KL_FLUSH_FAULT_ONCE", "1"}, {"KL_FLUSH_FAULT_LOST", lost}}),
                  exitCode)
            << stderrText.toStdString();
        EXPECT_FALSE(QFile::exists(lost)) << folder.readFile("lost pages.txt").toStdString();
        EXPECT_FALSE(journalKept());
        const QStringList saved = dataLines("Transactions.txt");
        EXPECT_EQ(saved.size(), lines);
        expectEachOnce(saved);
    }
};

// The first run fails on the file and keeps the journal; the clean run after it completes the
// files, each line once, and ends as done.
TEST_P(FlushFailureTest, FailsTheRunKeepsTheJournalAndTheNextRunCompletesItOnce) {
    const FaultyFile& faulty = GetParam();
    ASSERT_NO_FATAL_FAILURE(addClock(faulty.family));
    EXPECT_EQ(runProgram(faulty.pattern), comms::CommandLineExit::CommandFailed)
        << stderrText.toStdString();
    const QRegularExpression failure(QString("Cannot flush [^:]*") + faulty.said +
                                     ": No space left on device");
    EXPECT_TRUE(stderrText.contains(failure)) << stderrText.toStdString();
    EXPECT_TRUE(QString::fromLatin1(data("ERROR.TXT")).contains(failure))
        << data("ERROR.TXT").toStdString();
    // An archive copy's failure is said with the clock's FAILED! line, as every archive
    // copy's is.
    if (!faulty.leftOut) {
        EXPECT_FALSE(resultMessages().filter(failure).isEmpty())
            << data("CMD_STATUS.TXT").toStdString();
    }
    EXPECT_FALSE(resultMessages().contains("Success")) << resultMessages().join('|').toStdString();
    // The clock is cleared: the command did its work, and the words say where the clockings
    // are, never that the clock still holds them.
    EXPECT_FALSE(stderrText.contains("not carried out")) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(faulty.leftOut
                                        ? "archive copy failed"
                                        : "the save journal holds every one of them for the next "
                                          "start"))
        << stderrText.toStdString();
    EXPECT_EQ(journalKept(), !faulty.leftOut);
    const QMap<QString, QStringList> first = savedLines();

    EXPECT_EQ(runProgram(), comms::CommandLineExit::Done) << stderrText.toStdString();
    EXPECT_FALSE(journalKept());
    const QMap<QString, QStringList> completed = savedLines();
    // The archive folder left out lacks the first run's copy for good; the clean run's download
    // of nothing may make its file anew.
    const auto payrollFiles = [&](QMap<QString, QStringList> files) {
        if (faulty.leftOut)
            files.removeIf([](const auto& file) { return file.key().startsWith("Archive/"); });
        return files;
    };
    EXPECT_EQ(payrollFiles(completed), payrollFiles(first));
    EXPECT_EQ(completed.value("Data/Transactions.txt").size(), 2);
    for (const QStringList& lines : completed)
        expectEachOnce(lines);
}

// A second clock served after the first clock's payroll file could not be flushed: its save
// finds the journal it cannot complete, so it saves nothing and the clock is not cleared. The
// next clean run completes the first clock's lines and downloads the second clock.
TEST_F(FlushFailureTest, TheNextClockIsNeitherSavedNorClearedWhileTheJournalCannotBeCompleted) {
    ASSERT_NO_FATAL_FAILURE(addClock(DeviceFamily::Legacy, "1"));
    ASSERT_NO_FATAL_FAILURE(addClock(DeviceFamily::R7, "2"));
    const auto deletes = [this] {
        qsizetype count = 0;
        for (const R7Request& request : r7.journal())
            count += request.method == "DELETE";
        return count;
    };
    EXPECT_EQ(runProgram("*/Data/Transactions.txt"), comms::CommandLineExit::CommandFailed);
    EXPECT_TRUE(stderrText.contains(QRegularExpression(
        "Dock at .*Cannot flush [^:]*/Data/Transactions\\.txt: No space left on device")))
        << stderrText.toStdString();
    // The file that failed is named once: the Dock's save was refused for it, not for a file
    // of its own.
    for (const QString& line : stderrText.split('\n').filter("Dock at "))
        EXPECT_EQ(line.count("/Data/Transactions.txt"), 1) << line.toStdString();
    EXPECT_EQ(deletes(), 0);
    EXPECT_TRUE(journalKept());
    EXPECT_EQ(dataLines("Transactions.txt").size(), 2);

    EXPECT_EQ(runProgram(), comms::CommandLineExit::Done) << stderrText.toStdString();
    EXPECT_FALSE(journalKept());
    const QStringList saved = dataLines("Transactions.txt");
    EXPECT_EQ(saved.size(), 4) << saved.join('\n').toStdString();
    expectEachOnce(saved);
    EXPECT_EQ(deletes(), 1);
}

// A flush that fails once, on a disk that then comes back: the pages it could not write count
// as clean, so the save writes its lines again before it flushes them once more, no flush after
// the failure passes over lines that never reached the disk, and the run goes through with no
// word of the refusal it mended.
TEST_F(FlushFailureTest, ALineWhoseFlushFailedIsWrittenAgainBeforeTheJournalGoes) {
    ASSERT_NO_FATAL_FAILURE(addClock(DeviceFamily::Legacy, "1"));
    ASSERT_NO_FATAL_FAILURE(addClock(DeviceFamily::R7, "2"));
    expectAFlushRefusedOnceMended(comms::CommandLineExit::ClockingsKeptAside, 4);
    EXPECT_FALSE(data("ERROR.TXT").contains("Cannot flush")) << data("ERROR.TXT").toStdString();
}

// A download whose save is a megabyte and more, the payroll file's first flush refused once: the
// save writes its lines again before it flushes them once more, as a small one does, so the run
// goes through with every line on the disk once.
TEST_F(FlushFailureTest, ALargeSaveWhoseFlushIsRefusedOnceIsWrittenAgain) {
    // One batch of the download's save, of lines as long as a site's with job codes.
    constexpr int Clockings = 4'000;
    const QString jobCodes = QString(",%1").arg(QString(20, 'J')).repeated(6);
    QJsonArray clockings;
    for (int n = 0; n < Clockings; ++n)
        clockings.append(QString("0001.0001,I,%1,02/03/2026,%2:%3:%4%5")
                             .arg(100000 + n)
                             .arg(n / 3600 % 24, 2, 10, QChar('0'))
                             .arg(n / 60 % 60, 2, 10, QChar('0'))
                             .arg(n % 60, 2, 10, QChar('0'))
                             .arg(jobCodes));
    const QJsonObject scenario{
        {"site", "0001"}, {"clock", "0001"}, {"clockingsPerBlock", 10}, {"clockings", clockings}};
    ASSERT_TRUE(sim.start(QJsonDocument(scenario).toJson())) << sim.errorText().toStdString();
    site.clocks << tcpClock("1", "Gate", sim.port());
    writeSite();
    expectAFlushRefusedOnceMended(comms::CommandLineExit::Done, Clockings);
    // With its archive copy, a save of a megabyte and more.
    EXPECT_GT(folder.readFile("Data/Transactions.txt").size(), 512 * 1024);
}

// The archive folder dropped in a save (its file's write refused on both tries), which takes its
// record out of the journal, and then one flush of the payroll file refused: the lines written
// again are those the journal holds for the payroll file, in a family that saves a download at
// once and in one that saves it page by page. The payroll file holds each clocking once and
// nothing else, and so it does after the clean run that follows; the run names the folder with
// the lines it lacks, which the clean run adds to it.
class DroppedFolderTest : public FaultyDiskSite,
                          public ::testing::WithParamInterface<DeviceFamily> {};

TEST_P(DroppedFolderTest, AFlushRefusedAfterAnArchiveFolderWasDroppedWritesOnlyThePayrollsLines) {
    ASSERT_NO_FATAL_FAILURE(addClock(GetParam()));
    runProgram("*/Archive/Primary/Transactions_*",
               {{"KL_FLUSH_FAULT_CALL", "write"},
                {"KL_FLUSH_FAULT_ALSO", "flush:*/Data/Transactions.txt"}});
    const auto expectClockingsOnce = [this] {
        const QStringList saved = dataLines("Transactions.txt");
        EXPECT_EQ(saved.size(), 2) << saved.join('\n').toStdString();
        expectEachOnce(saved);
        for (const QString& line : saved)
            EXPECT_TRUE(line.contains(
                QRegularExpression("^0001\\.0001,I,[0-9a-z]+,[0-9/]+,[0-9:]+,,,,,,$")))
                << line.toStdString();
    };
    expectClockingsOnce();
    EXPECT_FALSE(journalKept());
    // The folder is named with what it lacks.
    EXPECT_TRUE(stderrText.contains(
        QRegularExpression("/Archive/Primary lacks the [1-9][0-9]* line\\(s\\)")))
        << stderrText.toStdString();
    EXPECT_EQ(runProgram(), comms::CommandLineExit::Done) << stderrText.toStdString();
    expectClockingsOnce();
    // The clean run added to the folder the lines it lacked, each once.
    QStringList archived;
    const QMap<QString, QStringList> saved = savedLines();
    for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
        if (file.key().startsWith("Archive/Primary/Transactions_"))
            archived << file.value();
    }
    expectEachOnce(archived);
    for (const QString& line : dataLines("Transactions.txt"))
        EXPECT_TRUE(archived.contains(line)) << line.toStdString();
}

// A payroll file whose flush the disk refused keeps the save journal; at the next start the file
// is only away (renamed by an import), and that run waits for it; once it is back, the run after
// completes it. The archive copies hold every line of the download the payroll file holds, each
// once.
TEST_P(DroppedFolderTest, APayrollFileOnlyAwayLeavesTheArchiveWholeOnceItIsBack) {
    ASSERT_NO_FATAL_FAILURE(addClock(GetParam()));
    EXPECT_EQ(runProgram("*/Data/Transactions.txt"), comms::CommandLineExit::CommandFailed)
        << stderrText.toStdString();
    ASSERT_TRUE(journalKept());
    const QString payroll = folder.filePath("Data/Transactions.txt");
    ASSERT_TRUE(QFile::rename(payroll, folder.filePath("Data/Imported.txt")));
    runProgram();
    EXPECT_TRUE(journalKept());
    ASSERT_TRUE(QFile::rename(folder.filePath("Data/Imported.txt"), payroll));
    runProgram();
    EXPECT_FALSE(journalKept()) << stderrText.toStdString();
    const QMap<QString, QStringList> saved = savedLines();
    QStringList payrollLines = saved.value("Data/Transactions.txt");
    QStringList archived;
    for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
        if (file.key().startsWith("Archive/Primary/Transactions_"))
            archived << file.value();
    }
    expectEachOnce(payrollLines);
    expectEachOnce(archived);
    EXPECT_EQ(payrollLines.size(), 2) << payrollLines.join('\n').toStdString();
    for (const QString& line : payrollLines)
        EXPECT_TRUE(archived.contains(line)) << line.toStdString() << '\n'
                                             << archived.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(AtOnceAndPageByPage, DroppedFolderTest,
                         ::testing::Values(DeviceFamily::Legacy, DeviceFamily::R7));

// The payroll file in every family; the reject file, the archive copy and the clock's pending
// record of a save, which every family writes alike.
INSTANTIATE_TEST_SUITE_P(
    EveryFileOfASave, FlushFailureTest,
    ::testing::Values(
        FaultyFile{DeviceFamily::Legacy, "*/Data/Transactions.txt", "/Data/Transactions\\.txt"},
        FaultyFile{DeviceFamily::R7, "*/Data/Transactions.txt", "/Data/Transactions\\.txt"},
        FaultyFile{DeviceFamily::ZkTeco, "*/Data/Transactions.txt", "/Data/Transactions\\.txt"},
        FaultyFile{DeviceFamily::FaceTerminal, "*/Data/Transactions.txt",
                   "/Data/Transactions\\.txt"},
        FaultyFile{DeviceFamily::Legacy, "*/Data/Rejected_Transactions.txt",
                   "/Data/Rejected_Transactions\\.txt"},
        FaultyFile{DeviceFamily::Legacy, "*/Archive/Primary/Transactions_*",
                   "/Archive/Primary/Transactions_[0-9]+\\.txt", true},
        FaultyFile{DeviceFamily::Legacy, "*/PendingClockings_*", "/PendingClockings_1-1\\.txt"}));

} // namespace
} // namespace kl::test
