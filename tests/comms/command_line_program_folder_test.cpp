// The program folder of command-line runs: where it is, what every start leaves in it, the
// modes of what a run makes there and in the data folder, and the repair notices it keeps.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <thread>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "command_line_program_fixture.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::GenerousWaitMs;
using kl::test::tcpClock;

// Sets the time of the last change of the file at `path` an hour back.
void makeAnHourOld(const QString& path) {
    const timespec changed{::time(nullptr) - 3600, 0};
    const timespec times[2] = {changed, changed};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
        << path.toStdString();
}

// Copies an administrator keeps beside the program's files before an upgrade, and names made
// by hand like a temporary file of old: a start refused at its keyword, a command-line run and
// a window start leave every one as it was, while each start still removes what an
// interrupted replacement of its own left.
TEST_F(CommandLineProgramTest, CopiesNamedLikeTemporaryFilesSurviveEveryStart) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    site.clocks = {tcpClock("1", "Gate", port)};
    folder.writeFile("KVDClock.ini", site.kvdClockIni());
    const QStringList copies = {"KVDClock.ini.backup",
                                "KVDClock.ini.before",
                                "KVDClock.ini.241214",
                                "KVDClock.ini.Ab3dE9",
                                "KVDClockKeys.ini.backup",
                                "KVDClockKeys.ini.XXXXXX",
                                "PendingClockings_1-1.txt.q1W2e3",
                                "PendingClockings_1-2.txt.backup",
                                "RepairNotices.txt.before",
                                "Data/CMD_STATUS.TXT.backup",
                                "Data/CMD_STATUS.TXT.241214",
                                "Data/ERROR.TXT.x7Y8z9",
                                "Data/KTRLNK.TMP.before",
                                "Data/AAA_LastRun.TXT.backup"};
    for (const QString& copy : copies) {
        folder.writeFile(copy, "kept by the administrator: " + copy.toLatin1());
        makeAnHourOld(folder.filePath(copy));
    }
    const QString leftOver = folder.filePath("KVDClock.ini.kestrelink-tmp-Ab3dE9");
    const auto leaveATemporaryFile = [&] {
        folder.writeFile("KVDClock.ini.kestrelink-tmp-Ab3dE9", "cut short");
        makeAnHourOld(leftOver);
    };
    const auto expectCopiesKept = [&](const char* start) {
        SCOPED_TRACE(start);
        EXPECT_FALSE(QFile::exists(leftOver));
        for (const QString& copy : copies)
            EXPECT_EQ(folder.readFile(copy), "kept by the administrator: " + copy.toLatin1())
                << copy.toStdString();
    };

    leaveATemporaryFile();
    startWithoutSettings({"NOSUCHKEYWORD"});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, UnknownKeyword);
    expectCopiesKept("a start refused at its keyword");

    leaveATemporaryFile();
    startWithoutSettings({"STATUS"});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, CommandFailed) << standardError().toStdString();
    expectCopiesKept("a command-line run");

    leaveATemporaryFile();
    startWithoutSettings({});
    QDeadlineTimer deadline(GenerousWaitMs);
    while (QFile::exists(leftOver) && !deadline.hasExpired() && !program.waitForFinished(20)) {
    }
    EXPECT_TRUE(windowedProgramRuns(program.processId()));
    program.kill();
    program.waitForFinished();
    expectCopiesKept("a window start");
}

// Without KESTRELINK_HOME the program keeps its files where Linux programs keep their users'
// data, out of the build tree; an installation that already keeps KVDClock.ini beside the
// executable goes on using that folder.
TEST_F(CommandLineProgramTest, WithoutAHomeSetTheProgramFolderIsTheUsersDataFolder) {
    const QString userData = folder.filePath("xdg");
    const auto runWithoutHome = [&](const QString& executable) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("KESTRELINK_HOME");
        environment.insert("XDG_DATA_HOME", userData);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(executable, {"FOO"});
        return programEnded();
    };

    ASSERT_TRUE(runWithoutHome(KL_KESTRELINK_PATH));
    EXPECT_EQ(exitCode, UnknownKeyword) << standardError().toStdString();
    EXPECT_TRUE(QFile::exists(userData + "/kestrelink/KVDClock.ini"));

    const QString installed = folder.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(installed));
    ASSERT_TRUE(QFile::copy(KL_KESTRELINK_PATH, installed + "/kestrelink"));
    QDir(userData).removeRecursively();
    folder.writeFile("bin/KVDClock.ini", site.kvdClockIni());
    ASSERT_TRUE(runWithoutHome(installed + "/kestrelink"));
    EXPECT_EQ(exitCode, UnknownKeyword) << standardError().toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").first(), "Commandline Error : FOO");
    EXPECT_TRUE(QFileInfo(installed + "/Logs").isDir());
    EXPECT_FALSE(QFileInfo::exists(userData));
}

// Everything a first run and a download make in the program folder is the user's alone,
// whatever the umask; in a data folder the user chose, the files are for other programs to
// read and the folders to enter, but no one else can change them.
TEST_F(CommandLineProgramTest, WhatAFirstRunAndADownloadMakeHasTheModesTheReadmeGives) {
    const QByteArray scenario = R"({"site": "0001", "clock": "0001", "clockings": [
        "0001.0001,I,1001,02/03/2026,08:00:00,,,,,,",
        "0001.0001,I,1001,02/03/2026,17:00:00,,,,,,"]})";
    for (const mode_t umask : {mode_t(022), mode_t(002)}) {
        for (const bool chosenDataFolder : {false, true}) {
            SCOPED_TRACE(QString("umask 0%1, data folder %2")
                             .arg(umask, 0, 8)
                             .arg(chosenDataFolder ? "chosen" : "in the program folder")
                             .toStdString());
            const mode_t previous = ::umask(umask);
            QTemporaryDir programHome;
            QTemporaryDir chosen;
            home = programHome.path();
            startWithoutSettings({"NOSUCHKEYWORD"});
            ASSERT_TRUE(programEnded());
            ASSERT_EQ(exitCode, UnknownKeyword) << standardError().toStdString();

            // The download's settings, as a person would write them with a private editor.
            kl::test::LegacyClockSim clock;
            ASSERT_TRUE(clock.start(scenario)) << clock.errorText().toStdString();
            const QString data = chosenDataFolder ? chosen.path() : programHome.filePath("Data");
            QDir().mkpath(data);
            kl::test::TestSite download;
            download.dataFolder = data;
            download.clocks = {tcpClock("1", "Gate", clock.port())};
            const QString settings = programHome.filePath("KVDClock.ini");
            QFile::remove(settings);
            QFile::remove(programHome.filePath("KVDClockKeys.ini"));
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(download.kvdClockIni());
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0600), 0);
            startWithoutSettings({"RTVWITHCLEAR"});
            ASSERT_TRUE(programEnded());
            ::umask(previous);
            ASSERT_EQ(exitCode, 0) << standardError().toStdString();
            ASSERT_TRUE(QFile::exists(data + "/Transactions.txt"));

            const auto expectModes = [](const QString& top, mode_t folderMode, mode_t fileMode,
                                        const QString& skipped) {
                QDirIterator made(
                    top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
                int files = 0;
                while (made.hasNext()) {
                    const QString path = made.next();
                    if (!skipped.isEmpty() && path.startsWith(skipped))
                        continue;
                    struct stat state {};
                    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &state), 0);
                    if (S_ISSOCK(state.st_mode))
                        continue;
                    files += S_ISREG(state.st_mode) ? 1 : 0;
                    EXPECT_EQ(state.st_mode & 07777, S_ISDIR(state.st_mode) ? folderMode : fileMode)
                        << path.toStdString();
                }
                EXPECT_GT(files, 2) << top.toStdString();
            };
            expectModes(programHome.path(), 0700, 0600, chosenDataFolder ? QString() : data);
            if (chosenDataFolder)
                expectModes(data, 0755, 0644, QString());
            else
                expectModes(data, 0700, 0600, QString());
        }
    }
    home.clear();
}

// A payroll file the site shared with its group in the data folder inside the program folder
// keeps that mode through a download that adds to it; the archive the download makes is the
// user's alone, as every new file there, and so is the clock's pending record, found wider.
TEST_F(CommandLineProgramTest, APayrollFileKeepsTheModeTheSiteGaveIt) {
    ASSERT_TRUE(sim.start(R"({"site": "0001", "clock": "0001", "clockings": [
        "0001.0001,I,1001,02/03/2026,08:00:00,,,,,,"]})"))
        << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    folder.writeFile("Data/Transactions.txt", "");
    const QByteArray payroll = QFile::encodeName(folder.filePath("Data/Transactions.txt"));
    ASSERT_EQ(::chmod(payroll.constData(), 0640), 0);
    folder.writeFile("PendingClockings_1-1.txt", "");
    const QByteArray pending = QFile::encodeName(folder.filePath("PendingClockings_1-1.txt"));
    ASSERT_EQ(::chmod(pending.constData(), 0644), 0);

    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));

    ASSERT_EQ(exitCode, 0) << standardError().toStdString();
    EXPECT_EQ(folder.readFile("Data/Transactions.txt").count("1001"), 1);
    struct stat state {};
    ASSERT_EQ(::stat(payroll.constData(), &state), 0);
    EXPECT_EQ(state.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(pending.constData(), &state), 0);
    EXPECT_EQ(state.st_mode & 07777, 0600u);
    const QStringList archives =
        QDir(folder.filePath("Archive/Primary")).entryList({"Transactions_*.txt"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    ASSERT_EQ(
        ::stat(
            QFile::encodeName(folder.filePath("Archive/Primary/" + archives.front())).constData(),
            &state),
        0);
    EXPECT_EQ(state.st_mode & 07777, 0600u);
}

// A start that takes others' write permission off a folder in the program folder and is killed
// right after loses nothing of its notice: the notice is on the disk before the repair, so
// either the run said it in its run log, or the next start says it.
TEST_F(CommandLineProgramTest, TheRepairNoticeOutlastsAStartKilledRightAfterTheRepair) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    const QByteArray reports = QFile::encodeName(folder.filePath("Reports"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath("Reports")));
    ASSERT_EQ(::chmod(reports.constData(), 0777), 0);
    const auto open = [&reports] {
        struct stat state {};
        return ::stat(reports.constData(), &state) == 0 && (state.st_mode & 022) != 0;
    };
    const QString notice = "in the program folder " + folder.path() +
                           " could be written by other users; they no longer can.";

    startProgram({"STATUS"});
    ASSERT_TRUE(program.waitForStarted(GenerousWaitMs));
    const QDeadlineTimer deadline(GenerousWaitMs);
    while (open() && !deadline.hasExpired() && program.state() == QProcess::Running)
        std::this_thread::yield();
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(GenerousWaitMs));
    ASSERT_FALSE(open());
    const QString kept = QString::fromUtf8(folder.readFile("RepairNotices.txt"));
    const bool saidInTheRun =
        dataFileExists("ERROR.TXT") && !dataLines("ERROR.TXT").filter(notice).isEmpty();
    EXPECT_TRUE(saidInTheRun || kept.contains(notice)) << kept.toStdString();

    ASSERT_TRUE(runProgram({"STATUS"}));
    EXPECT_EQ(exitCode, 0) << standardError().toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").filter(notice).size(), kept.contains(notice) ? 1 : 0)
        << dataLines("ERROR.TXT").join('|').toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("RepairNotices.txt")));
}

// With the audit log off, a run killed while it talks to its clock has said its start's repair
// notice only on standard error and in a run log that never became ERROR.TXT: the program
// folder still keeps the notice, and the next run says it in its ERROR.TXT.
TEST_F(CommandLineProgramTest, ARepairNoticeIsKeptUntilARunLogHoldingItBecomesErrorTxt) {
    ASSERT_TRUE(sim.start(R"({"site": "0001", "clock": "0001", "replies": {"STA": [
                             {"payload": "Online~Idle~Mains OK~Battery OK", "delayMs": 60000}]}})"))
        << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.auditLogEnabled = false;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("Reports")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath("Reports")).constData(), 0777), 0);
    const QString notice = "in the program folder " + folder.path() +
                           " could be written by other users; they no longer can.";

    startProgram({"STATUS"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sim.frames().isEmpty(); }, GenerousWaitMs));
    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(GenerousWaitMs));
    EXPECT_FALSE(dataFileExists("ERROR.TXT"));
    EXPECT_TRUE(QString::fromUtf8(folder.readFile("RepairNotices.txt")).contains(notice));

    sim.stop();
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    ASSERT_TRUE(runProgram({"STATUS"}));
    EXPECT_EQ(exitCode, 0) << standardError().toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").filter(notice).size(), 1)
        << dataLines("ERROR.TXT").join('|').toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("RepairNotices.txt")));
}

} // namespace
