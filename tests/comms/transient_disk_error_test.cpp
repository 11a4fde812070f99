// One write or flush of a download's save refused by the disk, which then comes back: the program
// runs against the legacy clock simulator with one call on one file failing
// (support/flush_fault.cpp). The archive keeps every clocking the payroll file took, each once;
// a run that fails names the file that failed, once, where the calling program reads; a
// pending record that could not note the end of the download fails the run; and the run that
// completes a journal an earlier one kept says so, once.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "comms/command_line_exit.h"
#include "faulty_disk_site.h"

namespace kl::test {
namespace {

using comms::CommandLineExit::CommandFailed;
using comms::CommandLineExit::Done;

const QString Journal = "*/SaveInProgress.journal";
const QString PayrollFile = "*/Data/Transactions.txt";
const QString PendingRecord = "*/PendingClockings_*";

class TransientDiskErrorTest : public FaultyDiskSite {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(addClock(model::DeviceFamily::Legacy)); }

    // Begins the site anew: the clock holding its clockings again, and none of the files the
    // runs wrote.
    void resetSite() {
        sim.stop();
        site.clocks.clear();
        for (const QString name : {"Archive", "Logs"})
            QDir(folder.filePath(name)).removeRecursively();
        QDir programFolder(folder.path());
        for (const QString& name :
             programFolder.entryList({"PendingClockings_*", "SaveInProgress.journal"}))
            programFolder.remove(name);
        QDir dataFolder(folder.filePath("Data"));
        for (const QString& name : dataFolder.entryList({"*Transactions*"}))
            dataFolder.remove(name);
        ASSERT_NO_FATAL_FAILURE(addClock(model::DeviceFamily::Legacy));
    }

    // How many calls of `call` ("write" or "flush") a clean run makes on the files matching
    // `pattern`; the site is begun anew after it.
    qsizetype callsOfACleanRun(const QString& call, const QString& pattern) {
        const QString log = logs.filePath(call + " calls.txt");
        EXPECT_EQ(runProgram(pattern, {{"KL_FLUSH_FAULT_CALL", call},
                                       {"KL_FLUSH_FAULT_SKIP", "1000000"},
                                       {"KL_FLUSH_FAULT_CALLS", log}}),
                  comms::CommandLineExit::ClockingsKeptAside)
            << stderrText.toStdString();
        QFile calls(log);
        const qsizetype count = calls.open(QIODevice::ReadOnly) ? calls.readAll().count('\n') : 0;
        resetSite();
        return count;
    }

    // Runs with call number `index` (from 0) of `call` on the files matching `pattern` refused
    // with EIO, and no other.
    int runFailingOnce(const QString& call, const QString& pattern, qsizetype index) {
        return runProgram(pattern, {{"KL_FLUSH_FAULT_CALL", call},
                                    {"KL_FLUSH_FAULT_SKIP", QString::number(index)},
                                    {"KL_FLUSH_FAULT_ONCE", "1"}});
    }

    // The payroll file's lines, each once, and the archive copy's the same.
    void expectArchiveHoldsThePayrollOnce() const {
        const QMap<QString, QStringList> saved = savedLines();
        QStringList payroll = saved.value("Data/Transactions.txt");
        EXPECT_EQ(payroll.size(), 2) << payroll.join('\n').toStdString();
        QStringList archive;
        for (auto file = saved.cbegin(); file != saved.cend(); ++file) {
            if (file.key().startsWith("Archive/Primary/Transactions_"))
                archive << file.value();
        }
        payroll.sort();
        archive.sort();
        EXPECT_EQ(archive, payroll);
        expectEachOnce(payroll);
    }

    // Where the calling program reads a run's words: standard error, the run log and the
    // result file.
    QStringList runWordsPlaces() const {
        return {stderrText, QString::fromLatin1(data("ERROR.TXT")),
                QString::fromLatin1(data("CMD_STATUS.TXT"))};
    }
    // Where it reads why a clock did not carry out its command.
    QStringList failureReasonPlaces() const {
        return {stderrText, QString::fromLatin1(data("ERROR.TXT"))};
    }

    // No line of the run's words names the payroll file twice.
    void expectPayrollFileNamedOnceALine() const {
        for (const QString& place : runWordsPlaces()) {
            for (const QString& line : place.split('\n'))
                EXPECT_LE(line.count("/Data/Transactions.txt"), 1) << line.toStdString();
        }
    }

    QTemporaryDir logs;
};

// Each write of the save journal in turn refused once: whatever the run says, the journal is
// the file it names, the archive copy is never said to have failed, and once the clean run
// after it is done, the archive holds every clocking the payroll file holds, each once.
TEST_F(TransientDiskErrorTest, AJournalWriteRefusedOnceCostsTheArchiveNoClocking) {
    const qsizetype writes = callsOfACleanRun("write", Journal);
    ASSERT_GT(writes, 2);
    for (qsizetype index = 0; index < writes; ++index) {
        SCOPED_TRACE("journal write " + std::to_string(index));
        runFailingOnce("write", Journal, index);
        for (const QString& place : runWordsPlaces())
            EXPECT_FALSE(place.contains("archive copy", Qt::CaseInsensitive))
                << place.toStdString();
        if (resultMessages().contains("FAILED!")) {
            EXPECT_TRUE(stderrText.contains(QRegularExpression(
                "Cannot write [^:]*/SaveInProgress\\.journal: Input/output error")))
                << stderrText.toStdString();
        }
        // The clean run goes through, with the line of no date kept aside again when the
        // failed run left the clock uncleared.
        const int exitCode = runProgram();
        EXPECT_TRUE(exitCode == Done || exitCode == comms::CommandLineExit::ClockingsKeptAside)
            << exitCode << stderrText.toStdString();
        expectArchiveHoldsThePayrollOnce();
        ASSERT_NO_FATAL_FAILURE(resetSite());
    }
}

// The write of the payroll file refused: once (whole, or after part of its bytes), the save
// writes it again with its archive copy and the run goes through with no word of the refusal
// it mended; from then on, the run fails on the payroll file, named once, and the clock keeps
// its clockings for the next run.
TEST_F(TransientDiskErrorTest, ARefusedWriteOfThePayrollFileIsWrittenAgainWithItsArchiveCopy) {
    for (const bool partly : {false, true}) {
        SCOPED_TRACE(partly ? "part of the write" : "the whole write");
        QMap<QString, QString> fault{{"KL_FLUSH_FAULT_CALL", "write"},
                                     {"KL_FLUSH_FAULT_ONCE", "1"}};
        if (partly)
            fault.insert("KL_FLUSH_FAULT_PARTIAL", "1");
        EXPECT_EQ(runProgram(PayrollFile, fault), comms::CommandLineExit::ClockingsKeptAside)
            << stderrText.toStdString();
        EXPECT_TRUE(resultMessages().contains("Success"))
            << resultMessages().join('|').toStdString();
        EXPECT_FALSE(data("ERROR.TXT").contains("Cannot write")) << data("ERROR.TXT").toStdString();
        EXPECT_FALSE(journalKept());
        expectArchiveHoldsThePayrollOnce();
        ASSERT_NO_FATAL_FAILURE(resetSite());
    }

    EXPECT_EQ(runProgram(PayrollFile, {{"KL_FLUSH_FAULT_CALL", "write"}}), CommandFailed);
    const QRegularExpression named("Cannot write [^:]*/Data/Transactions\\.txt: No space left on "
                                   "device");
    for (const QString& place : failureReasonPlaces())
        EXPECT_TRUE(place.contains(named)) << place.toStdString();
    for (const QString& place : runWordsPlaces())
        EXPECT_FALSE(place.contains("archive copy", Qt::CaseInsensitive)) << place.toStdString();
    expectPayrollFileNamedOnceALine();
    EXPECT_EQ(runProgram(), comms::CommandLineExit::ClockingsKeptAside) << stderrText.toStdString();
    expectArchiveHoldsThePayrollOnce();
}

// Every write of the archive file of the first of two export slots refused: the payroll file
// and the second slot's archive hold every clocking, and the words name the archive file that
// lacks them, and no other file.
TEST_F(TransientDiskErrorTest, AnArchiveFileRefusedOnBothTriesCostsOnlyItsOwnCopy) {
    QDir(folder.path()).mkdir("Data2");
    site.moreData << "ClockImportExportDir1=" + folder.filePath("Data2") << "TransFileFormat1=TXT";
    writeSite();
    EXPECT_EQ(runProgram("*/Archive/Primary/Transactions_*", {{"KL_FLUSH_FAULT_CALL", "write"}}),
              CommandFailed)
        << stderrText.toStdString();
    const QStringList payroll = dataLines("Transactions.txt");
    EXPECT_EQ(payroll.size(), 2);
    QStringList alternate;
    for (const QString& file : QDir(folder.filePath("Archive/Alternate1")).entryList({"Trans*"}))
        alternate << QString::fromLatin1(folder.readFile("Archive/Alternate1/" + file))
                         .split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(alternate.size(), 2) << alternate.join('\n').toStdString();
    const QRegularExpression named("Cannot write [^:]*/Archive/Primary/Transactions_[0-9]+\\.txt");
    for (const QString& place : failureReasonPlaces()) {
        EXPECT_TRUE(place.contains(named)) << place.toStdString();
        for (const char* other : {"Alternate1", "/Data/Transactions.txt", ".journal"})
            EXPECT_FALSE(place.contains(other)) << place.toStdString();
    }
}

// The pending record's last write, then its last flush, refused, and refused again when it is
// tried once more: the note of the download's whole listing is not on the disk, and the run
// fails, naming the record and the reason where the calling program reads and in the audit
// log. A journal the flush kept is completed by the next run, which says so once.
TEST_F(TransientDiskErrorTest, ThePendingRecordsLastCallRefusedFailsTheRun) {
    for (const QString call : {"write", "flush"}) {
        SCOPED_TRACE(call.toStdString());
        const qsizetype calls = callsOfACleanRun(call, PendingRecord);
        ASSERT_GT(calls, 0);
        EXPECT_EQ(runProgram(PendingRecord, {{"KL_FLUSH_FAULT_CALL", call},
                                             {"KL_FLUSH_FAULT_SKIP", QString::number(calls - 1)}}),
                  CommandFailed)
            << stderrText.toStdString();
        EXPECT_FALSE(resultMessages().contains("Success"))
            << resultMessages().join('|').toStdString();
        const QRegularExpression named("Cannot " + call +
                                       " [^:]*/PendingClockings_1-1\\.txt: No space left on "
                                       "device");
        for (const QString& place : runWordsPlaces())
            EXPECT_TRUE(place.contains(named)) << place.toStdString();
        EXPECT_TRUE(QString::fromLatin1(auditLog()).contains(named));

        EXPECT_EQ(runProgram(), Done) << stderrText.toStdString();
        EXPECT_FALSE(journalKept());
        const qsizetype completed = call == "flush" ? 1 : 0;
        EXPECT_EQ(stderrText.count("Completed the save"), completed) << stderrText.toStdString();
        EXPECT_EQ(data("ERROR.TXT").count("Completed the save"), completed);
        EXPECT_EQ(runProgram(), Done) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Completed the save")) << stderrText.toStdString();
        ASSERT_NO_FATAL_FAILURE(resetSite());
    }
}

} // namespace
} // namespace kl::test
