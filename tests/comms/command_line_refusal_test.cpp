// A command-line run that cannot run, or cannot write its run files: what it refuses and why,
// said where the calling program looks (standard error, the exit code, the data folder's run
// files).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "command_line_program_fixture.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::GenerousWaitMs;
using kl::test::tcpClock;

TEST_F(CommandLineProgramTest, ADownloadThatClearsContactsNoClockWhileAnExportFolderIsMissing) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.moreData = {"TransFileFormat1=CSV", "ClockImportExportDir1=" + folder.filePath("Gone")};
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    EXPECT_EQ(exitCode, CommandFailed);

    EXPECT_TRUE(sim.frames().isEmpty());
    const QString aborted =
        "!!!! Download Aborted: Export directory problem has been detected! [On Alternate(1)] !!!!";
    QByteArray audit;
    for (const QString& name :
         QDir(folder.filePath("Logs/General Logs")).entryList({"Audit_*.log"}, QDir::Files))
        audit += folder.readFile("Logs/General Logs/" + name);
    EXPECT_TRUE(audit.contains(aborted.toLatin1()));
    EXPECT_EQ(resultMessages(),
              QStringList({"Start RTVWITHCLEAR", aborted, "Finished RTVWITHCLEAR"}));
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({aborted, "Finished"}));
}

// An unmounted data folder takes the run files with it: standard error, the one word left,
// names the folder with the system's reason and says that nothing was downloaded.
TEST_F(CommandLineProgramTest, AMissingDataFolderSaysOnStandardErrorWhatWasNotDone) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.dataFolder = folder.filePath("Unmounted");
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    EXPECT_EQ(exitCode, RunFilesIncomplete);

    EXPECT_TRUE(sim.frames().isEmpty());
    const QString error = standardError();
    EXPECT_TRUE(error.contains("the run files were not written in full: cannot write " +
                               folder.filePath("Unmounted/CMD_STATUS.TXT")))
        << error.toStdString();
    EXPECT_TRUE(error.contains("No such file or directory")) << error.toStdString();
    EXPECT_TRUE(error.contains("the command was not carried out: !!!! Download Aborted: Export "
                               "directory problem has been detected! [On Primary] !!!!"))
        << error.toStdString();
}

const QString SetUpFailure = "There was a problem setting up configuration details and "
                             "therefore cannot proceed.  Please check with vendor.";

// A run that could not run at all leaves standard error and fresh run files in `dataFolder`
// saying why, never an earlier run's files.
void expectRefusedRun(const CommandLineProgramTest& test, const QString& dataFolder,
                      const QString& reason) {
    EXPECT_TRUE(test.standardError().contains(reason)) << test.standardError().toStdString();
    const auto lines = [&dataFolder](const char* name) {
        QFile file(QDir(dataFolder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };
    const QStringList errors = lines("ERROR.TXT");
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.filter(reason).size() == 1) << errors.join('\n').toStdString();
    EXPECT_EQ(errors.last(), "Finished");
    const QStringList results = lines("CMD_STATUS.TXT");
    ASSERT_GE(results.size(), 3) << results.join('\n').toStdString();
    EXPECT_EQ(results.first(), CommandLineProgramTest::Header);
    EXPECT_EQ(results.filter(reason).size(), 1) << results.join('\n').toStdString();
    EXPECT_TRUE(results.last().endsWith(",,,,Finished STATUS"));
    EXPECT_TRUE(results.filter("an earlier run").isEmpty());
}

// Boxes that would stop a run for a person are never shown: settings that cannot be set up
// end the run with exit code 1, the file, line and key at fault on standard error and in
// the run files of the data folder that KVDClock.ini names.
TEST_F(CommandLineProgramTest, SettingsThatCannotBeSetUpEndTheRunSayingWhy) {
    struct Case {
        const char* name;
        QStringList data;
        bool logsAFile;
        QString reason;
    };
    site.moreData = {"MaxLogSize=99999"};
    const qsizetype line =
        QString::fromLatin1(site.kvdClockIni()).split("\r\n").indexOf("MaxLogSize=99999") + 1;
    const QString ini = folder.filePath("KVDClock.ini");
    const QList<Case> cases = {
        {"a number out of range", site.moreData, false,
         QString("%1 line %2: [DATA] MaxLogSize").arg(ini).arg(line)},
        {"a folder that cannot be made", {}, true, folder.filePath("Logs")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.moreData = c.data;
        if (c.logsAFile) {
            QDir(folder.filePath("Logs")).removeRecursively();
            folder.writeFile("Logs", "not a folder");
        }
        folder.writeFile("Data/ERROR.TXT", "an earlier run\r\nFinished\r\n");
        folder.writeFile("Data/CMD_STATUS.TXT", "an earlier run\r\n");
        ASSERT_TRUE(runProgram({"STATUS"}));
        EXPECT_EQ(exitCode, SettingsRefused);
        expectRefusedRun(*this, folder.filePath("Data"), c.reason);
        EXPECT_EQ(dataLines("ERROR.TXT").first(), SetUpFailure);
    }
}

// A start refused for a file in the program folder that is not the user's, with settings only
// the user could have written, says so in the data folder's run files: the calling program
// never reads the last run's success as this run's.
TEST_F(CommandLineProgramTest, AStartRefusedForAnotherUsersFileSaysSoInTheDataFolder) {
    folder.writeFile("PendingClockings_1-1.txt", "planted\r\n");
    const QString planted = folder.filePath("PendingClockings_1-1.txt");
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    folder.writeFile("Data/ERROR.TXT", "an earlier run\r\nFinished\r\n");
    folder.writeFile("Data/CMD_STATUS.TXT", "an earlier run\r\n");

    ASSERT_TRUE(runProgram({"STATUS"}));

    EXPECT_EQ(exitCode, SettingsRefused);
    expectRefusedRun(*this, folder.filePath("Data"),
                     "Refused " + planted + ": it belongs to another user");
}

// An installation an older version left group-writable, the folders above its program folder
// too, and a group member pointed the export at a folder of theirs: the start refuses the
// settings, naming them and the fix, so no clocking goes to that folder and no clock is
// cleared (the clock hears nothing); the folders the program made above its folder are no
// longer the group's, and what the user must check is left as it was.
TEST_F(CommandLineProgramTest, AGroupMembersEditOfGroupWritableSettingsSendsNoClockingAnywhere) {
    ASSERT_TRUE(startSim());
    userHome = folder.filePath("user");
    const QString programFolder = userHome + "/.local/share/kestrelink";
    const QString theirs = folder.filePath("Theirs");
    ASSERT_TRUE(QDir().mkpath(programFolder));
    ASSERT_TRUE(QDir().mkpath(theirs));
    site.dataFolder = theirs;
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    const QString ini = programFolder + "/KVDClock.ini";
    QFile edited(ini);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(site.kvdClockIni());
    edited.close();
    const QStringList above = {userHome + "/.local", userHome + "/.local/share"};
    for (const QString& path : above + QStringList{programFolder})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0664), 0);

    startWithoutSettings({"RTVWITHCLEAR"});
    ASSERT_TRUE(programEnded());

    EXPECT_EQ(exitCode, SettingsRefused) << standardError().toStdString();
    for (const QString& said :
         {"Refused the program folder " + programFolder + ": group or others can write",
          "Refused " + ini + ": group or others can write it (mode 0664)",
          "chmod go-w '" + ini + "'"})
        EXPECT_TRUE(standardError().contains(said)) << standardError().toStdString();
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_TRUE(QDir(theirs).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    for (const QString& path : above) {
        struct stat state {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &state), 0);
        EXPECT_EQ(state.st_mode & 022, 0u) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(ini).permissions().testFlag(QFileDevice::WriteGroup));
    QFile errors(programFolder + "/ERROR.TXT");
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_TRUE(errors.readAll().contains(("Refused " + ini).toLatin1()));
}

TEST_F(CommandLineProgramTest, ARunWhileTheDashboardIsOpenRunsNothingAndSaysSo) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    folder.writeFile("KVDClock.ini", site.kvdClockIni());
    QProcess dashboard;
    setEnvironment(dashboard);
    dashboard.start(KL_KESTRELINK_PATH, QStringList());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return QFile::exists(folder.filePath(".kestrelink.lock")); }, GenerousWaitMs));
    folder.writeFile("Data/ERROR.TXT", "an earlier run\r\nFinished\r\n");

    ASSERT_TRUE(runProgram({"STATUS"}));
    EXPECT_EQ(exitCode, ProgramFolderHeld);
    expectRefusedRun(*this, folder.filePath("Data"),
                     "Another copy of Kestrelink holds the program folder " + folder.path());
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_EQ(dashboard.state(), QProcess::Running);
    dashboard.terminate();
    dashboard.waitForFinished(GenerousWaitMs);
}

// A program folder that is missing or no folder leaves nowhere for run files: standard
// error and the exit code say it.
TEST_F(CommandLineProgramTest, AProgramFolderThatIsNoFolderEndsTheRunWithTheReason) {
    folder.writeFile("AFile", "x");
    const QList<QPair<QString, QString>> cases = {
        {folder.filePath("Missing"), "does not exist"},
        {folder.filePath("AFile"), "is not a folder"},
    };
    for (const auto& [programFolder, what] : cases) {
        SCOPED_TRACE(what.toStdString());
        home = programFolder;
        startWithoutSettings({"STATUS"});
        ASSERT_TRUE(programEnded());
        EXPECT_EQ(exitCode, ProgramFolderUnusable);
        EXPECT_TRUE(standardError().contains("The program folder " + programFolder +
                                             " cannot be used: it " + what))
            << standardError().toStdString();
        EXPECT_FALSE(QDir(folder.filePath("Missing")).exists());
    }
}

// A read-only program folder (a read-only bind mount, which binds root too) is not taken for
// another copy: the run says why in the data folder, which lies elsewhere.
TEST_F(CommandLineProgramTest, AReadOnlyProgramFolderEndsTheRunWithTheReasonInTheDataFolder) {
    if (!privateMountsAvailable())
        GTEST_SKIP() << "a read-only mount needs root and a private mount namespace";
    QTemporaryDir data;
    site.dataFolder = data.path();
    QFile::remove(folder.filePath(".kestrelink.lock"));
    ASSERT_TRUE(runWithPrivateMounts(QString("mount --bind -o ro '%1' '%1'").arg(folder.path()),
                                     {"STATUS"}));
    EXPECT_EQ(exitCode, ProgramFolderUnusable);
    expectRefusedRun(*this, data.path(),
                     "The program folder " + folder.path() +
                         " cannot be used: the lock file "
                         ".kestrelink.lock cannot be created in it");
}

// On a full disk the run files are not cut to nothing: they are not written at all, and
// standard error and the exit code say so. Standard error is then all the calling program
// hears of the run: it names the clock that failed, and why.
TEST_F(CommandLineProgramTest, ADataFolderOnAFullDiskIsSaidOnStandardErrorAndTheExitCode) {
    if (!privateMountsAvailable())
        GTEST_SKIP() << "a small file system needs root and a private mount namespace";
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 offline = closed.serverPort();
    closed.close();
    site.clocks = {tcpClock("1", "Gate", offline)};
    const QString data = folder.filePath("Data");
    const QString seen = folder.filePath("Seen");
    QDir().mkpath(seen);
    ASSERT_TRUE(
        runWithPrivateMounts(QString("mount -t tmpfs -o size=16k tmpfs '%1'\n"
                                     "dd if=/dev/zero of='%1/filler' bs=4096 2>/dev/null || true\n"
                                     "\"$0\" \"$@\" && status=0 || status=$?\n"
                                     "rm '%1/filler'\ncp -a '%1/.' '%2/'\nexit $status")
                                 .arg(data, seen),
                             {"STATUS"}));
    EXPECT_EQ(exitCode, RunFilesIncomplete);
    EXPECT_TRUE(standardError().contains("No space left on device"))
        << standardError().toStdString();
    EXPECT_TRUE(standardError().contains(
        "kestrelink: Clock 0001.0001 Gate at IP:127.0.0.1: Get Status not carried out: "
        "Connection refused\n"))
        << standardError().toStdString();
    for (const char* name : {"ERROR.TXT", "KTRLNK.TMP", "CMD_STATUS.TXT"})
        EXPECT_FALSE(QFile::exists(QDir(seen).filePath(name))) << name;
}

// With no byte left on the disk of the program folder the start says so, not that the folder
// is read-only.
TEST_F(CommandLineProgramTest, AProgramFolderOnAFullDiskIsSaidAsAFullDisk) {
    if (!privateMountsAvailable())
        GTEST_SKIP() << "a small file system needs root and a private mount namespace";
    QTemporaryDir data;
    site.dataFolder = data.path();
    ASSERT_TRUE(
        runWithPrivateMounts(QString("mount -t tmpfs -o size=16k,mode=0700 tmpfs '%1'\n"
                                     "dd if=/dev/zero of='%1/filler' bs=4096 2>/dev/null || true")
                                 .arg(folder.path()),
                             {"STATUS"}));
    EXPECT_EQ(exitCode, ProgramFolderUnusable);
    EXPECT_TRUE(standardError().contains("cannot be created in it (the disk is full)"))
        << standardError().toStdString();
}

// The first start on a nearly full disk writes the short default settings file but cannot lay
// it out, nor write the run log: standard error names the settings file beside the run log.
TEST_F(CommandLineProgramTest, ASettingsFileThatCannotBeSavedIsNamedOnStandardError) {
    if (!privateMountsAvailable())
        GTEST_SKIP() << "a small file system needs root and a private mount namespace";
    ASSERT_TRUE(runWithPrivateMounts(
        QString("mount -t tmpfs -o size=16k,mode=0700 tmpfs '%1'").arg(folder.path()), {"STATUS"}));
    EXPECT_EQ(exitCode, RunFilesIncomplete) << standardError().toStdString();
    EXPECT_TRUE(standardError().contains("KTRLNK.TMP")) << standardError().toStdString();
    EXPECT_TRUE(standardError().contains(
        QRegularExpression("KVDClock.ini was not saved: .*No space left on device")))
        << standardError().toStdString();
}

} // namespace
