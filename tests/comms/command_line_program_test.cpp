#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "support/legacy_clock_sim.h"
#include "support/site_settings.h"
#include "support/socat_pty_pair.h"
#include "support/temp_program_folder.h"

namespace {

using kl::test::tcpClock;
using kl::test::TestClock;

// The program itself started with a command line, offscreen, in a program folder of its own,
// as a calling program would start it; its clocks are the legacy clock simulator over TCP or
// a pseudo-terminal pair.
class CommandLineProgramTest : public ::testing::Test {
protected:
    CommandLineProgramTest() {
        QDir().mkpath(folder.filePath("Data"));
        site.dataFolder = folder.filePath("Data");
    }

    bool startSim(const kl::test::SimLinks& links = {}) {
        if (sim.start({}, links))
            return true;
        ADD_FAILURE() << sim.errorText().toStdString();
        return false;
    }

    // Runs the program with `arguments`; false when it did not end within a minute.
    bool runProgram(const QStringList& arguments) {
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, arguments);
        if (!program.waitForFinished(60'000)) {
            program.kill();
            program.waitForFinished();
            return false;
        }
        exitStatus = program.exitStatus();
        exitCode = program.exitCode();
        standardOutput = program.readAllStandardOutput();
        return true;
    }

    QStringList dataLines(const QString& name) const {
        QStringList lines = QString::fromLatin1(folder.readFile("Data/" + name)).split("\r\n");
        if (lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QStringList resultMessages() const {
        QStringList messages;
        for (const QString& line : dataLines("CMD_STATUS.TXT").mid(1))
            messages << line.section(',', 5);
        return messages;
    }
    bool dataFileExists(const QString& name) const {
        return QFile::exists(folder.filePath("Data/" + name));
    }

    kl::test::TempProgramFolder folder;
    kl::test::TestSite site;
    kl::test::LegacyClockSim sim;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
};

const QString Header = "Date,Time,ClockID,ClockName,ClockNetwork,Message";

TEST_F(CommandLineProgramTest, StatusRunsOnEveryEnabledClockAndLeavesBothRunFiles) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port()), tcpClock("2", "Store", sim.port(), false),
                   tcpClock("3", "Office", sim.port())};
    ASSERT_TRUE(runProgram({"STATUS"}));
    EXPECT_EQ(exitStatus, QProcess::NormalExit);
    EXPECT_EQ(exitCode, 0);

    const QStringList lines = dataLines("CMD_STATUS.TXT");
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), Header);
    const QStringList messages = resultMessages();
    EXPECT_EQ(messages.first(), "Start STATUS");
    EXPECT_EQ(messages.last(), "Finished STATUS");
    EXPECT_EQ(messages.count("Processing..."), 2);
    // Each enabled clock's result names it by address, name and connection.
    EXPECT_TRUE(
        lines.filter(QRegularExpression(",0001\\.0001,Gate,IP:127\\.0\\.0\\.1,(Success|FAILED!)$"))
            .size() == 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(",0001.0003,Office,IP:127.0.0.1,").size(), 1);
    EXPECT_TRUE(lines.filter("Store").isEmpty());
    // Date "ddmmyyyy" and time "HH:NN:SS" on every line.
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(QRegularExpression("^\\d{8},\\d\\d:\\d\\d:\\d\\d,").match(line).hasMatch())
            << line.toStdString();

    EXPECT_EQ(dataLines("ERROR.TXT").last(), "Finished");
    EXPECT_FALSE(dataFileExists("KTRLNK.TMP"));
    QList<QByteArray> addressed;
    for (const auto& frame : sim.frames())
        addressed << frame.clock + ":" + frame.code;
    EXPECT_EQ(addressed, QList<QByteArray>({"0001:STA", "0003:STA"}));
}

TEST_F(CommandLineProgramTest, StatusReachesASerialClockThroughAPseudoTerminal) {
    kl::test::SocatPtyPair cable;
    ASSERT_TRUE(cable.start()) << cable.errorText().toStdString();
    kl::test::SimLinks links;
    links.tcp = false;
    links.ttyPath = cable.secondPath();
    ASSERT_TRUE(startSim(links));
    site.serialDevice1 = cable.firstPath();
    site.clocks = {kl::test::serialClock("1", "Yard")};
    ASSERT_TRUE(runProgram({"STATUS"}));
    EXPECT_EQ(exitCode, 0);

    ASSERT_EQ(sim.frames().size(), 1);
    EXPECT_EQ(sim.frames().first().transport, "tty");
    EXPECT_EQ(sim.frames().first().code, "STA");
    EXPECT_EQ(dataLines("CMD_STATUS.TXT").filter(",0001.0001,Yard,Comm:1,Success").size(), 1)
        << dataLines("CMD_STATUS.TXT").join('\n').toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").last(), "Finished");
}

TEST_F(CommandLineProgramTest, AKeywordInLowerCaseWithTheWindowSwitchRunsTheSame) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    ASSERT_TRUE(runProgram({"status", "/s"}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(resultMessages().first(), "Start STATUS");
    EXPECT_EQ(resultMessages().last(), "Finished STATUS");
    EXPECT_EQ(sim.frames().size(), 1);
}

TEST_F(CommandLineProgramTest, AnUnknownKeywordIsACommandLineError) {
    site.clocks = {TestClock{}};
    ASSERT_TRUE(runProgram({"FOO", "bar"}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({"Commandline Error : FOO bar", "Finished"}));
    EXPECT_EQ(dataLines("CMD_STATUS.TXT").size(), 2);
    EXPECT_EQ(resultMessages(), QStringList({"Finished FOO"}));
}

TEST_F(CommandLineProgramTest, TheUsageSwitchPrintsTheUsageAndRunsNothing) {
    folder.writeFile("Data/ERROR.TXT", "an earlier run\r\n");
    ASSERT_TRUE(runProgram({"/?"}));
    EXPECT_EQ(exitCode, 0);
    const QStringList printed =
        QString::fromLocal8Bit(standardOutput).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), 23) << standardOutput.toStdString();
    EXPECT_EQ(printed.first(), "KESTRELINK.EXE ");
    EXPECT_EQ(printed[9], "KESTRELINK STATUS");
    EXPECT_EQ(printed.last(), "[/?] This Help Screen");
    EXPECT_EQ(dataLines("CMD_STATUS.TXT"), QStringList({Header}));
    EXPECT_FALSE(dataFileExists("ERROR.TXT"));
    EXPECT_FALSE(dataFileExists("KTRLNK.TMP"));
}

TEST_F(CommandLineProgramTest, ADownloadThatClearsContactsNoClockWhileAnExportFolderIsMissing) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    site.moreData = {"TransFileFormat1=CSV", "ClockImportExportDir1=" + folder.filePath("Gone")};
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    EXPECT_EQ(exitCode, 0);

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

} // namespace
