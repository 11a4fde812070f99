#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include "comms/command_line_exit.h"
#include "comms/run_files.h"
#include "state/app_context.h"
#include "support/generous_wait.h"
#include "support/own_tmpfs.h"
#include "support/pinned_clock.h"
#include "support/temp_program_folder.h"

namespace {

using kl::comms::RunFiles;

// A data folder of its own, with the run files pointed at it and the error log on, so a
// failed write shows up in the audit log.
class RunFilesTest : public ::testing::Test {
protected:
    RunFilesTest() {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
        app.settings.ClockImportExportDir[0] = folder.filePath("Data");
        QDir().mkpath(folder.filePath("Data"));
        files.setPaths();
    }

    QByteArray data(const QString& name) const { return folder.readFile("Data/" + name); }
    bool exists(const QString& name) const {
        return QFile::exists(folder.filePath("Data/" + name));
    }
    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20260311.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock pinned{QDateTime(QDate(2026, 3, 11), QTime(7, 5, 9))};
    kl::state::AppContext app;
    RunFiles files{app};
};

// An outside program holding a file open under a lock.
// The two kinds of lock a reading script may take on a run file.
enum class LockKind { Flock, Fcntl };

class LockedFile {
public:
    explicit LockedFile(const QString& path, LockKind kind = LockKind::Flock) : m_file(path) {
        EXPECT_TRUE(m_file.open(QIODevice::ReadWrite));
        if (kind == LockKind::Flock) {
            EXPECT_EQ(::flock(m_file.handle(), LOCK_EX | LOCK_NB), 0);
            return;
        }
        // A record lock of its own open file: unlike a process's lock, the program's closing
        // of another open of the file within this test's process does not release it.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(m_file.handle(), F_OFD_SETLK, &lock), 0);
    }

private:
    QFile m_file;
};

TEST(RunFilePath, JoinsWithOneSeparatorAndNamesNothingWithoutAFolder) {
    EXPECT_EQ(RunFiles::runFilePath("/srv/data", RunFiles::RunLogName), "/srv/data/KTRLNK.TMP");
    EXPECT_EQ(RunFiles::runFilePath("/srv/data/", RunFiles::StatusFileName),
              "/srv/data/CMD_STATUS.TXT");
    EXPECT_EQ(RunFiles::runFilePath("", RunFiles::RunLogName), "");
    EXPECT_EQ(RunFiles::runFilePath("  ", RunFiles::RunLogName), "");
}

// A comma or a line break in a name or a message would add a field, or a line, to what a
// script reads: each line keeps the header's six fields.
TEST_F(RunFilesTest, ResultLinesAreSixFieldsJoinedByCommasWithNothingQuoted) {
    files.writeStatusHeader();
    files.writeRunLine("Start STATUS");
    files.subWriteResultCsvLine("11032026", "07:05:09", "0001.0002", "Front, door", "IP:127.0.0.1",
                                "Time out!, again\r\nand again\rand\nagain");

    EXPECT_EQ(data("CMD_STATUS.TXT"), "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n"
                                      "11032026,07:05:09,,,,Start STATUS\r\n"
                                      "11032026,07:05:09,0001.0002,Front; door,IP:127.0.0.1,"
                                      "Time out!; again and again and again\r\n");
}

// A line about a clock names it one way in ERROR.TXT, whichever part of the program wrote it.
TEST_F(RunFilesTest, RunLogLinesAboutAClockNameItByItsAddressNameAndConnection) {
    kl::model::ClockRecord clock;
    clock.SiteNumber = "1";
    clock.ClockNumber = "2";
    clock.ClockName = "Gate";
    clock.IPAddress = "127.0.0.1";
    clock.RemotePort = "3001";
    app.ClockTable.push_back(clock);
    files.subWriteRunLogLine("Clock # 1.2 - Skipped: nothing to do");
    files.subWriteRunLogLine("Clock # 7.7 - a clock this site does not have");
    files.subFinishRunLog();

    const QList<QByteArray> lines = data("ERROR.TXT").split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Clock 0001.0002 Gate at ")) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith(": Skipped: nothing to do\r")) << lines[0].constData();
    EXPECT_EQ(lines[1], "Clock # 7.7 - a clock this site does not have\r");
}

// The file's identity on the disk: a file replaced through a temporary file gets a new one.
ino_t inodeOf(const QString& path) {
    struct stat state {};
    return ::stat(QFile::encodeName(path).constData(), &state) == 0 ? state.st_ino : 0;
}

// A long run writes its lines into the file it created at its first line, and leaves it with
// the same lines as a file written whole: header, then each result line once, in order.
TEST_F(RunFilesTest, ALongRunAppendsItsLinesToTheFilesOfItsFirstLines) {
    files.writeStatusHeader();
    files.subWriteRunLogLine("notice 0");
    const ino_t statusFile = inodeOf(folder.filePath("Data/CMD_STATUS.TXT"));
    const ino_t runLog = inodeOf(folder.filePath("Data/KTRLNK.TMP"));
    QByteArray status = "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n";
    QByteArray notices = "notice 0\r\n";
    for (int block = 1; block <= 2000; ++block) {
        files.subWriteResultCsvLine("11032026", "07:05:09", "0001.0002", "Front", "IP:127.0.0.1",
                                    "DownloadWithClear");
        status += "11032026,07:05:09,0001.0002,Front,IP:127.0.0.1,DownloadWithClear\r\n";
        if (block % 100 == 0) {
            files.subWriteRunLogLine(QString("notice %1").arg(block));
            notices += "notice " + QByteArray::number(block) + "\r\n";
        }
    }

    EXPECT_EQ(inodeOf(folder.filePath("Data/CMD_STATUS.TXT")), statusFile);
    EXPECT_EQ(inodeOf(folder.filePath("Data/KTRLNK.TMP")), runLog);
    EXPECT_EQ(data("CMD_STATUS.TXT"), status);
    EXPECT_EQ(data("KTRLNK.TMP"), notices);
    files.subFinishRunLog();
    EXPECT_EQ(data("ERROR.TXT"), notices + "Finished\r\n");
    EXPECT_TRUE(files.writeFailures().isEmpty());
}

// Another program takes the file away in the middle of the run (removed, or replaced by a file
// of its own): the next line brings back every line of the run.
TEST_F(RunFilesTest, AFileTakenAwayMidRunIsWrittenAnewWithEveryLineAtTheNextLine) {
    const QString status = folder.filePath("Data/CMD_STATUS.TXT");
    const QByteArray header = "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n";
    const QByteArray line = "11032026,07:05:09,,,,Line\r\n";
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        files.setPaths();
        files.writeStatusHeader();
        files.writeRunLine("Line");
        ASSERT_TRUE(QFile::remove(status));
        if (replaced)
            folder.writeFile("Data/CMD_STATUS.TXT", "another program's\r\n");
        files.writeRunLine("Line");
        EXPECT_EQ(data("CMD_STATUS.TXT"), header + line + line);
        files.writeRunLine("Line");
        EXPECT_EQ(data("CMD_STATUS.TXT"), header + line + line + line);
    }
}

// A line the disk has no room for does not go on in part: the file ends with the last whole
// line, and once there is room again the next line follows it.
TEST_F(RunFilesTest, ALineThatDoesNotFitOnTheDiskLeavesNoPartOfItBehind) {
    const QString data = folder.filePath("Data");
    kl::test::inOwnTmpfs(data, "16k", [&] {
        files.writeStatusHeader();
        files.subWriteRunLogLine("first notice");
        // Longer than a page, so it needs a page the disk no longer has.
        const QString longText(5000, 'x');
        QFile filler(data + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        // Fills every page the header's and the notice's pages leave free.
        while (filler.write(QByteArray(512, 'f')) == 512 && filler.flush()) {
        }
        files.writeRunLine(longText);
        files.subWriteRunLogLine(longText);
        EXPECT_EQ(folder.readFile("Data/CMD_STATUS.TXT"),
                  "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n");
        EXPECT_EQ(folder.readFile("Data/KTRLNK.TMP"), "first notice\r\n");
        EXPECT_EQ(files.writeFailures().size(), 2);

        filler.close();
        filler.remove();
        files.writeRunLine("Finished STATUS");
        files.subWriteRunLogLine("last notice");
        EXPECT_EQ(folder.readFile("Data/CMD_STATUS.TXT"),
                  "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n"
                  "11032026,07:05:09,,,,Finished STATUS\r\n");
        EXPECT_EQ(folder.readFile("Data/KTRLNK.TMP"), "first notice\r\nlast notice\r\n");
    });
}

TEST_F(RunFilesTest, FinishingAppendsFinishedAndRenamesTheRunLogToErrorTxt) {
    files.writeStatusHeader();
    files.subWriteRunLogLine("Commandline Error : foo bar");
    files.subFinishRunLog();

    EXPECT_FALSE(exists("KTRLNK.TMP"));
    EXPECT_EQ(data("ERROR.TXT"), "Commandline Error : foo bar\r\nFinished\r\n");
}

TEST_F(RunFilesTest, ARunWithoutNoticesLeavesErrorTxtWithFinishedAlone) {
    folder.writeFile("Data/ERROR.TXT", "an old run's notices\r\n");
    files.subFinishRunLog();

    EXPECT_EQ(data("ERROR.TXT"), "Finished\r\n");
}

TEST_F(RunFilesTest, AnErrorTxtHeldByTheReaderStaysAndTheRunLogKeepsItsName) {
    folder.writeFile("Data/ERROR.TXT", "last run\r\n");
    LockedFile reader(folder.filePath("Data/ERROR.TXT"));
    files.subWriteRunLogLine("Clock # 1.1 - > Timed Out");
    files.subFinishRunLog();

    EXPECT_EQ(data("ERROR.TXT"), "last run\r\n");
    EXPECT_EQ(data("KTRLNK.TMP"), "Clock # 1.1 - > Timed Out\r\nFinished\r\n");
}

TEST_F(RunFilesTest, ClearingRemovesTheThreeFilesAndPassesOverALockedOne) {
    for (const char* name : {"KTRLNK.TMP", "ERROR.TXT", "CMD_STATUS.TXT", "AAA_LastRun.TXT"})
        folder.writeFile(QString("Data/") + name, "x");
    {
        LockedFile reader(folder.filePath("Data/CMD_STATUS.TXT"));
        files.subClearRunFiles();
    }
    EXPECT_FALSE(exists("KTRLNK.TMP"));
    EXPECT_FALSE(exists("ERROR.TXT"));
    EXPECT_TRUE(exists("CMD_STATUS.TXT"));
    EXPECT_TRUE(exists("AAA_LastRun.TXT"));
}

// The calling program holding CMD_STATUS.TXT locked, by either kind of lock: the results of
// the run, header and all, go to the first numbered alternate that is free, and the run log
// says where.
class RunFilesLockTest : public RunFilesTest, public ::testing::WithParamInterface<LockKind> {};

TEST_P(RunFilesLockTest, AResultFileHeldByTheReaderSendsTheResultsToTheNextFreeNumberedName) {
    files.writeStatusHeader();
    {
        LockedFile reader(folder.filePath("Data/CMD_STATUS.TXT"), GetParam());
        LockedFile another(folder.filePath("Data/CMD_STATUS1.TXT"), GetParam());
        files.writeRunLine("Start STATUS");
    }
    files.writeRunLine("Finished STATUS");
    files.subFinishRunLog();

    EXPECT_EQ(data("CMD_STATUS.TXT"), "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n");
    EXPECT_EQ(data("CMD_STATUS2.TXT"), "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n"
                                       "11032026,07:05:09,,,,Start STATUS\r\n"
                                       "11032026,07:05:09,,,,Finished STATUS\r\n");
    EXPECT_EQ(data("ERROR.TXT"), "CMD_STATUS.TXT is in use by another program: the results of "
                                 "this run are in CMD_STATUS2.TXT\r\nFinished\r\n");
    EXPECT_TRUE(files.writeFailures().isEmpty());
}

// A line that repeats the one before but for its time, such as a download's line for each
// request, comes many times a second: the calling program's lock taken in the middle of them
// still sends the results, every line of them, to the next free numbered name.
TEST_P(RunFilesLockTest, ALockTakenAmidLinesRepeatedManyTimesASecondIsHeeded) {
    const auto processing = [&] {
        files.subWriteResultCsvLine("11032026", "07:05:09", "0001.0002", "Front", "IP:127.0.0.1",
                                    "Processing...");
    };
    files.writeStatusHeader();
    processing();
    int written = 1;
    {
        LockedFile reader(folder.filePath("Data/CMD_STATUS.TXT"), GetParam());
        for (QDeadlineTimer deadline(kl::test::GenerousWaitMs);
             !exists("CMD_STATUS1.TXT") && !deadline.hasExpired(); ++written)
            processing();
    }
    ASSERT_TRUE(exists("CMD_STATUS1.TXT"));
    EXPECT_EQ(data("CMD_STATUS1.TXT"),
              "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n" +
                  QByteArray("11032026,07:05:09,0001.0002,Front,IP:127.0.0.1,Processing...\r\n")
                      .repeated(written));
    EXPECT_TRUE(files.writeFailures().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(FlockOrFcntl, RunFilesLockTest,
                         ::testing::Values(LockKind::Flock, LockKind::Fcntl));

// A run's files never mix with an earlier run's: clearing also removes the numbered
// alternates an earlier run wrote.
TEST_F(RunFilesTest, ClearingAlsoRemovesTheResultFilesNumberedAlternates) {
    for (const char* name : {"CMD_STATUS1.TXT", "CMD_STATUS7.TXT"})
        folder.writeFile(QString("Data/") + name, "an earlier run\r\n");
    files.subClearRunFiles();
    EXPECT_FALSE(exists("CMD_STATUS1.TXT"));
    EXPECT_FALSE(exists("CMD_STATUS7.TXT"));
}

TEST_F(RunFilesTest, AMissingDataFolderWritesNothingAndReportsEveryLine) {
    app.settings.ClockImportExportDir[0] = folder.filePath("Gone");
    files.setPaths();
    files.writeStatusHeader();
    files.subWriteRunLogLine("notice");
    files.subFinishRunLog();

    EXPECT_FALSE(QDir(folder.filePath("Gone")).exists());
    EXPECT_EQ(auditLog().count("in frmComms:"), 3);
    // The caller is told once per cause, not once per line.
    EXPECT_EQ(files.writeFailures().size(), 2) << files.writeFailures().join('\n').toStdString();
}

// Every run file is written through its path: with none set, nothing lands in the root folder
// ("/" joined with a name) or in the working folder (a bare name).
TEST_F(RunFilesTest, AnEmptyDataFolderNeverWritesIntoTheRootFolder) {
    const QString working = folder.filePath("Working");
    ASSERT_TRUE(QDir().mkpath(working));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working));
    app.settings.ClockImportExportDir[0].clear();
    files.setPaths();
    files.writeStatusHeader();
    files.subWriteRunLogLine("notice");
    files.subFinishRunLog();
    QDir::setCurrent(before);

    EXPECT_TRUE(app.run.StatusFilePath.isEmpty());
    EXPECT_TRUE(app.run.RunLogPath.isEmpty());
    EXPECT_TRUE(QDir(working).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot));
    EXPECT_EQ(auditLog().count("No data folder is set"), 3);
}

// Clockings a download kept out of the payroll file give a code of their own, unless the
// command also failed somewhere, which wins.
TEST_F(RunFilesTest, ClockingsKeptAsideGiveTheirOwnExitCodeBelowAFailure) {
    using namespace kl::comms::CommandLineExit;
    EXPECT_EQ(kl::comms::finishedRunExitCode(files), Done);
    app.run.ClockingsKeptAside = 2;
    EXPECT_EQ(kl::comms::finishedRunExitCode(files), ClockingsKeptAside);
    EXPECT_EQ(files.keptAsidePath(), folder.filePath("Data/Rejected_Transactions.txt"));
    files.noteCommandFailed("STATUS: not carried out");
    EXPECT_EQ(kl::comms::finishedRunExitCode(files), CommandFailed);
}

} // namespace
