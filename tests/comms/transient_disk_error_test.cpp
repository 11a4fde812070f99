// One write or flush of a download's save refused by the disk, which then comes back: the program
// runs against the legacy clock simulator with one call on one file failing
// (support/flush_fault.cpp). The archive keeps every clocking the payroll file took, each once;
// a run that fails names the file that failed, once, where the calling program reads; a
// pending record that could not note the end of the download fails the run; and the run that
// completes a journal an earlier one kept says so, once. An archive folder that fails (its
// file's open, write or flush refused on both tries) costs only its own copy, never the payroll.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    // The payroll file holds `count` lines, each once; the archive folder `archiveFolder` holds
    // none twice and none the payroll file lacks.
    void expectPayrollOnceArchiveWithin(qsizetype count, const QString& archiveFolder) const {
        const QStringList payroll = dataLines("Transactions.txt");
        EXPECT_EQ(payroll.size(), count) << payroll.join('\n').toStdString();
        expectEachOnce(payroll);
        const QStringList archive = archiveLines(archiveFolder);
        expectEachOnce(archive);
        for (const QString& line : archive)
            EXPECT_TRUE(payroll.contains(line)) << line.toStdString();
    }
    // No place where the calling program reads says the command was not carried out.
    void expectNoNotCarriedOut() const {
        for (const QString& place : runWordsPlaces())
            EXPECT_FALSE(place.contains("not carried out")) << place.toStdString();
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

// Every flush of the archive files of the first of two export slots refused (a failing archive
// disk): the download's end leaves out that folder's copy alone, so the payroll file and the
// second slot's archive hold every clocking, the clock is cleared, and the run says it was carried
// out but failed, naming the file and where its lines wait. The next run, with new clockings on
// the clock and the disk failing still, saves them too; once the disk is mended, the run after
// adds to the first folder every line it lacked, each once, and archives as usual.
TEST_F(TransientDiskErrorTest, AnArchiveFolderWhoseFlushFailsNeverStopsThePayroll) {
    addSecondSlot();
    const QString primary = "*/Archive/Primary/Transactions_*";
    EXPECT_EQ(runProgram(primary), CommandFailed) << stderrText.toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
    EXPECT_EQ(archiveLines("Alternate1").size(), 2);
    EXPECT_TRUE(archiveLines("Primary").isEmpty());
    const QRegularExpression named("Cannot flush [^:]*/Archive/Primary/Transactions_[0-9]+\\.txt");
    for (const QString& place : failureReasonPlaces())
        EXPECT_TRUE(place.contains(named) && place.contains("archive-copies.waiting"))
            << place.toStdString();
    expectNoNotCarriedOut();
    EXPECT_FALSE(journalKept());

    ASSERT_NO_FATAL_FAILURE(clockHolds({"09:00:00", "09:01:00"}));
    EXPECT_EQ(runProgram(primary), CommandFailed) << stderrText.toStdString();
    expectNoNotCarriedOut();
    expectPayrollOnceArchiveWithin(4, "Alternate1");
    EXPECT_EQ(archiveLines("Alternate1").size(), 4);
    EXPECT_FALSE(journalKept());

    ASSERT_NO_FATAL_FAILURE(clockHolds({"10:00:00"}));
    EXPECT_EQ(runProgram(), Done) << stderrText.toStdString();
    expectPayrollOnceArchiveWithin(5, "Primary");
    EXPECT_EQ(archiveLines("Primary").size(), 5);
    EXPECT_EQ(archiveLines("Alternate1").size(), 5);
    EXPECT_TRUE(QDir(folder.path()).entryList({"SaveInProgress-*"}).isEmpty())
        << QDir(folder.path()).entryList().join(' ').toStdString();
}

// An open of the first slot's archive file refused once (an I/O error): the look whether another
// program holds it, or the save's own open. Then every open refused. Once, the open is tried
// again and both archive folders get their copy; always, only that folder lacks it, and only its
// file is named, with the reason the system gave last.
TEST_F(TransientDiskErrorTest, ARefusedOpenOfAnArchiveFileCostsNoOtherFolder) {
    addSecondSlot();
    const QString primary = "*/Archive/Primary/Transactions_*";
    const struct {
        bool always;
        const char* skip;
    } cases[] = {{false, "0"}, {false, "1"}, {true, "0"}};
    for (const auto& [always, skip] : cases) {
        SCOPED_TRACE(always ? std::string("every open refused")
                            : "open " + std::string(skip) + " refused once");
        ASSERT_NO_FATAL_FAILURE(resetSite());
        QMap<QString, QString> fault{{"KL_FLUSH_FAULT_CALL", "open"},
                                     {"KL_FLUSH_FAULT_SKIP", skip}};
        if (!always)
            fault.insert("KL_FLUSH_FAULT_ONCE", "1");
        EXPECT_EQ(runProgram(primary, fault),
                  always ? CommandFailed : comms::CommandLineExit::ClockingsKeptAside)
            << stderrText.toStdString();
        EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
        EXPECT_EQ(archiveLines("Alternate1").size(), 2);
        EXPECT_EQ(archiveLines("Primary").size(), always ? 0 : 2);
        // The archive file the folder's name gives, not a numbered alternate of it.
        EXPECT_EQ(QDir(folder.filePath("Archive/Primary")).entryList({"Transactions*"}).size(),
                  always ? 0 : 1);
        if (always) {
            const QRegularExpression named(
                "Cannot open [^:]*/Archive/Primary/"
                "Transactions_[0-9]+\\.txt[^:]*: No space left on device");
            for (const QString& place : failureReasonPlaces()) {
                EXPECT_TRUE(place.contains(named)) << place.toStdString();
                EXPECT_FALSE(place.contains("Alternate1")) << place.toStdString();
                EXPECT_FALSE(place.contains("is in use")) << place.toStdString();
            }
        }
    }
}

// The open of the payroll file refused (the file not in use), on a clock whose clockings are all
// fit for the payroll. Refused once (the first look whether it can be opened, or the second), the
// second try opens it and the run is a clean one. Refused every time (the second try said, by its
// reason), the lines go to its numbered alternate, which a program that reads the payroll file
// alone does not see: the run ends with the code for clockings kept out of the payroll file, and
// standard error and the run log name the file, why and the alternate.
TEST_F(TransientDiskErrorTest, LinesInANumberedAlternateAreSaidAsKeptOutOfThePayrollFile) {
    const struct {
        bool always;
        const char* skip;
    } cases[] = {{false, "0"}, {false, "1"}, {true, "0"}};
    for (const auto& [always, skip] : cases) {
        SCOPED_TRACE(always ? std::string("every open refused")
                            : "open " + std::string(skip) + " refused once");
        ASSERT_NO_FATAL_FAILURE(resetSite());
        ASSERT_NO_FATAL_FAILURE(clockHolds({"08:00:00", "08:01:00"}));
        QMap<QString, QString> fault{{"KL_FLUSH_FAULT_CALL", "open"},
                                     {"KL_FLUSH_FAULT_SKIP", skip}};
        if (!always)
            fault.insert("KL_FLUSH_FAULT_ONCE", "1");
        EXPECT_EQ(runProgram(PayrollFile, fault),
                  always ? comms::CommandLineExit::ClockingsKeptAside : Done)
            << stderrText.toStdString();
        EXPECT_EQ(dataLines("Transactions.txt").size(), always ? 0 : 2);
        EXPECT_EQ(dataLines("Transactions1.txt").size(), always ? 2 : 0);
        const QString said = "Cannot open " + folder.filePath("Data/Transactions.txt") +
                             ": No space left on device. The lines went to " +
                             folder.filePath("Data/Transactions1.txt");
        for (const QString& place : failureReasonPlaces())
            EXPECT_EQ(place.count(said), always ? 1 : 0) << place.toStdString();
    }
}

// A disk that refuses every write and flush from the first write of an archive file on, the
// journal's and the reject file's too; then the disk comes back for a clean run. The same with
// a kill at each of the calls after the first refusal (a power cut while the disk refused).
// After every run the payroll file holds only the clock's lines, none twice, and after the
// clean run every clocking once, with the archive holding none the payroll file lacks.
TEST_F(TransientDiskErrorTest, ADiskRefusingFromTheFirstArchiveWriteOnWritesNoByteUnvouched) {
    const QString everyFile = folder.path() + "/*";
    const QString log = logs.filePath("every call.txt");
    EXPECT_EQ(runProgram(everyFile, {{"KL_FLUSH_FAULT_CALL", "write,flush"},
                                     {"KL_FLUSH_FAULT_SKIP", "1000000"},
                                     {"KL_FLUSH_FAULT_CALLS", log}}),
              comms::CommandLineExit::ClockingsKeptAside)
        << stderrText.toStdString();
    QFile callsFile(log);
    ASSERT_TRUE(callsFile.open(QIODevice::ReadOnly));
    const QStringList calls = QString::fromLocal8Bit(callsFile.readAll()).split('\n');
    const qsizetype firstArchiveCall =
        calls.indexOf(QRegularExpression(".*/Archive/Primary/Transactions_.*"));
    ASSERT_GE(firstArchiveCall, 0);
    const auto expectOnlyTheClocksLines = [this] {
        const QStringList payroll = dataLines("Transactions.txt");
        expectEachOnce(payroll);
        for (const QString& line : payroll)
            EXPECT_TRUE(line.contains(
                QRegularExpression("^0001\\.0001,I,100[01],02/03/2026,08:0[01]:00,,,,,,$")))
                << line.toStdString();
    };
    // Far more calls than a run makes: a bound, not a count.
    constexpr qsizetype MostCalls = 200;
    bool killed = true;
    for (qsizetype killAt = -1; (killAt < 0 || killed) && !HasFailure(); ++killAt) {
        SCOPED_TRACE("killed at call " + std::to_string(killAt) + " after the first refusal");
        ASSERT_LT(killAt, MostCalls);
        ASSERT_NO_FATAL_FAILURE(resetSite());
        QMap<QString, QString> fault{{"KL_FLUSH_FAULT_CALL", "write,flush"},
                                     {"KL_FLUSH_FAULT_SKIP", QString::number(firstArchiveCall)}};
        if (killAt >= 0)
            fault.insert("KL_FLUSH_FAULT_KILL_AT", QString::number(firstArchiveCall + killAt));
        runProgram(everyFile, fault);
        killed = this->killed;
        expectOnlyTheClocksLines();
        const int exitCode = runProgram();
        EXPECT_TRUE(exitCode == Done || exitCode == comms::CommandLineExit::ClockingsKeptAside)
            << exitCode << stderrText.toStdString();
        expectOnlyTheClocksLines();
        expectPayrollOnceArchiveWithin(2, "Primary");
        EXPECT_FALSE(journalKept());
    }
}

// A disk over quota from a write of the save journal on: every later write of the journal is
// refused, from each of its writes in turn, with two archive folders. Once the clean run after
// it is done, the payroll file holds every clocking once and each archive folder holds none it
// lacks, or the runs named the folder with the lines it lacks.
TEST_F(TransientDiskErrorTest, AQuotaFromAJournalWriteOnLeavesEachArchiveWholeOrNamed) {
    addSecondSlot();
    const qsizetype writes = callsOfACleanRun("write", Journal);
    ASSERT_GT(writes, 2);
    for (qsizetype index = 0; index < writes && !HasFailure(); ++index) {
        SCOPED_TRACE("journal writes refused from write " + std::to_string(index));
        ASSERT_NO_FATAL_FAILURE(resetSite());
        runProgram(Journal, {{"KL_FLUSH_FAULT_CALL", "write"},
                             {"KL_FLUSH_FAULT_SKIP", QString::number(index)}});
        QString said = stderrText + QString::fromLatin1(data("ERROR.TXT"));
        const int exitCode = runProgram();
        EXPECT_TRUE(exitCode == Done || exitCode == comms::CommandLineExit::ClockingsKeptAside)
            << exitCode << stderrText.toStdString();
        said += stderrText + QString::fromLatin1(data("ERROR.TXT"));
        const QStringList payroll = dataLines("Transactions.txt");
        EXPECT_EQ(payroll.size(), 2) << payroll.join('\n').toStdString();
        expectEachOnce(payroll);
        for (const QString archiveFolder : {"Primary", "Alternate1"}) {
            const QStringList archive = archiveLines(archiveFolder);
            expectEachOnce(archive);
            const bool whole =
                std::all_of(payroll.begin(), payroll.end(),
                            [&](const QString& line) { return archive.contains(line); });
            EXPECT_TRUE(whole || said.contains("/Archive/" + archiveFolder + " lacks"))
                << archiveFolder.toStdString() << ": " << archive.join('\n').toStdString() << "\n"
                << said.toStdString();
        }
    }
}

} // namespace
} // namespace kl::test
