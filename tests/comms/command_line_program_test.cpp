// A command-line run of the program itself and its run files: the clocks it asks and what
// each said, the settings file it leaves alone, its keywords and switches.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include "command_line_program_fixture.h"
#include "support/http_test_server.h"
#include "support/socat_pty_pair.h"
#include "support/sync_calls.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::GenerousWaitMs;
using kl::test::tcpClock;
using kl::test::TestClock;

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
    // Each enabled clock's lines name it by address, name and connection.
    const auto clockMessages = [&lines](const QString& clock) {
        QStringList messages;
        for (const QString& line : lines.filter("," + clock + ","))
            messages << line.section(',', 5);
        return messages;
    };
    const QStringList served = {"Get Status", "Processing...", "Success"};
    EXPECT_EQ(clockMessages("0001.0001,Gate,IP:127.0.0.1"), served);
    EXPECT_EQ(clockMessages("0001.0003,Office,IP:127.0.0.1"), served);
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

// What a run found in KVDClock.ini: its bytes, and the file itself (its inode and the time
// of its last change), so a rewrite with the same bytes shows too.
struct SettingsFileSeen {
    QByteArray bytes;
    ino_t inode = 0;
    qint64 changedNs = 0;
    bool operator==(const SettingsFileSeen&) const = default;
};

SettingsFileSeen settingsFileSeen(const kl::test::TempProgramFolder& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder.filePath("KVDClock.ini")).constData(), &info) != 0)
        return {};
    return {folder.readFile("KVDClock.ini"), info.st_ino,
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

TEST_F(CommandLineProgramTest, AStatusThatChangedNoSettingLeavesTheSettingsFileUntouched) {
    // A clock that refuses the connection: the run fails on it and changes no setting.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    site.clocks = {tcpClock("1", "Gate", port)};
    // The first runs bring the file written by hand to the program's own layout.
    ASSERT_TRUE(runProgram({"STATUS"}));
    startWithoutSettings({"STATUS"});
    ASSERT_TRUE(programEnded());
    const SettingsFileSeen before = settingsFileSeen(folder);
    ASSERT_FALSE(before.bytes.isEmpty());

    startWithoutSettings({"STATUS"});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, CommandFailed);
    EXPECT_TRUE(settingsFileSeen(folder) == before);
}

// A first start writes the default settings file and then lays it out whole, as every save
// does: the running version under [DETAILS] VersionLastUsed and every clock with all 24
// fields. A STATUS after it finds the file so and leaves it alone, the file itself and its
// time included, and syncs at most its two run files. (A command-line run contacts no clock
// while the first start's placeholder clock is the only one.)
TEST_F(CommandLineProgramTest, AFirstStartLaysTheSettingsFileOutWholeAndALaterStatusLeavesIt) {
    startWithoutSettings({"STATUS"});
    ASSERT_TRUE(programEnded());
    const int firstExitCode = exitCode;
    const SettingsFileSeen first = settingsFileSeen(folder);
    const QStringList lines = QString::fromLatin1(first.bytes).split("\r\n");
    const QString version = lines.filter(QRegularExpression("^Version=")).value(0).mid(8);
    EXPECT_FALSE(version.isEmpty()) << first.bytes.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^VersionLastUsed=")),
              QStringList{"VersionLastUsed=" + version});
    const QStringList clocks = lines.filter(QRegularExpression("^Clock\\d+="));
    ASSERT_EQ(clocks.size(), 1) << first.bytes.toStdString();
    EXPECT_EQ(clocks[0].section('=', 1).split(',').size(), 24) << clocks[0].toStdString();

    QTemporaryDir traced;
    const QString summary = traced.filePath("syncs");
    setEnvironment(program);
    program.start("strace", {"-f", "-c", "-e", "trace=fsync,fdatasync,syncfs", "-o", summary,
                             KL_KESTRELINK_PATH, "STATUS"});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, firstExitCode) << standardError().toStdString();
    EXPECT_TRUE(settingsFileSeen(folder) == first);
    EXPECT_LE(kl::test::callsInStraceSummary(summary), 2);
}

// A command-line run loads only what every run needs: the libraries of the windows, of Qt's
// network and SQL modules and of the database driver would cost each run their loading.
TEST(CommandLineProgram, LoadsNoLibraryOfTheWindowsTheNetworkOrTheDatabase) {
    QProcess loader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The loader lists the libraries it loads for the program, and runs nothing of it.
    environment.insert("LD_TRACE_LOADED_OBJECTS", "1");
    loader.setProcessEnvironment(environment);
    loader.start(KL_KESTRELINK_PATH, QStringList());
    ASSERT_TRUE(loader.waitForFinished(GenerousWaitMs));
    const QString loaded = QString::fromLocal8Bit(loader.readAllStandardOutput());
    ASSERT_TRUE(loaded.contains("libQt6Core")) << loaded.toStdString();
    for (const char* library :
         {"libQt6Network", "libQt6Gui", "libQt6Widgets", "libQt6Sql", "libodbc"})
        EXPECT_FALSE(loaded.contains(library)) << library;
}

// An address or port in KVDClock.ini that cannot be one is no clock that does not answer: the
// clock is sent nothing, its result lines say what is wrong with which value, and the run
// fails on it while the other clocks are served.
TEST_F(CommandLineProgramTest, AnAddressOrPortThatCannotBeOneIsSaidOnTheClocksLines) {
    ASSERT_TRUE(startSim());
    const QString simPort = QString::number(sim.port());
    const QString noPort = "the remote port \"%1\" in KVDClock.ini is no port from 1 to 65535";
    const QString noAddress =
        "the IP address \"%1\" in KVDClock.ini is no IPv4 or IPv6 address or host name";
    const struct {
        QString address;
        QString port;
        QString reason;
    } cases[] = {
        {"127.0.0.1", "3O01", noPort.arg("3O01")},
        {"127.0.0.1", "99999", noPort.arg("99999")},
        {"127.0.0.1", "0", noPort.arg("0")},
        {"127.0.0.1.5", simPort, noAddress.arg("127.0.0.1.5")},
        {"300.1.2.3", simPort, noAddress.arg("300.1.2.3")},
        {"127.0.1", simPort, noAddress.arg("127.0.1")},
        {"::1::2", simPort, noAddress.arg("::1::2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.address + ":" + c.port).toStdString());
        const qsizetype framesBefore = sim.frames().size();
        kl::test::TestClock typo = tcpClock("1", "Gate", 0);
        typo.ipAddress = c.address;
        typo.portText = c.port;
        site.clocks = {typo, tcpClock("2", "Store", sim.port())};
        ASSERT_TRUE(runProgram({"STATUS"}));
        EXPECT_EQ(exitCode, CommandFailed);
        const QStringList typoLines =
            dataLines("CMD_STATUS.TXT").filter(",0001.0001,Gate,IP:" + c.address + ",");
        QStringList messages;
        for (const QString& line : typoLines)
            messages << line.section(',', 5);
        EXPECT_EQ(messages, QStringList({"Not sent: " + c.reason, "FAILED!"}));
        EXPECT_EQ(dataLines("ERROR.TXT").filter(c.reason).size(), 1)
            << dataLines("ERROR.TXT").join('|').toStdString();
        QList<QByteArray> addressed;
        for (const auto& frame : sim.frames().mid(framesBefore))
            addressed << frame.clock + ":" + frame.code;
        EXPECT_EQ(addressed, QList<QByteArray>({"0002:STA"}));
    }
}

// An upload file's lines go to each clock through the upload pass: a clock whose port cannot be
// one is sent none of them and says why, and the others get theirs.
TEST_F(CommandLineProgramTest, AnUploadSendsNothingToAClockWhosePortCannotBeOne) {
    ASSERT_TRUE(startSim());
    kl::test::TestClock typo = tcpClock("1", "Gate", 0);
    typo.portText = "3O01";
    site.clocks = {typo, tcpClock("2", "Store", sim.port())};
    folder.writeFile("Data/Employee.txt", "****.****,00123,Anna Lopez\r\n");
    ASSERT_TRUE(runProgram({"UPLOADEMPLOYEES"}));
    EXPECT_EQ(exitCode, CommandFailed) << standardError().toStdString();
    QStringList messages;
    for (const QString& line : dataLines("CMD_STATUS.TXT").filter(",0001.0001,Gate,"))
        messages << line.section(',', 5);
    EXPECT_TRUE(messages.contains(
        "Not sent: the remote port \"3O01\" in KVDClock.ini is no port from 1 to 65535"))
        << messages.join('|').toStdString();
    EXPECT_EQ(messages.last(), "FAILED!");
    QSet<QByteArray> addressed;
    for (const auto& frame : sim.frames())
        addressed << frame.clock;
    EXPECT_EQ(addressed, QSet<QByteArray>({"0002"}));
}

TEST_F(CommandLineProgramTest, StatusReachesASerialClockThroughAPseudoTerminal) {
    kl::test::SocatPtyPair cable;
    ASSERT_TRUE(cable.start()) << cable.errorText().toStdString();
    kl::test::SimLinks links;
    links.tcp = false;
    links.ttyPath = cable.secondPath();
    ASSERT_TRUE(startSim(links));
    folder.writeFile("SerialPorts.ini",
                     "[SerialPorts]\r\nCommPort1=" + cable.firstPath().toLocal8Bit() + "\r\n");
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

// The run files without their dates and times.
QStringList timelessLines(const QStringList& lines) {
    QStringList timeless;
    for (const QString& line : lines)
        timeless << QString(line).remove(QRegularExpression("^\\d{8},\\d\\d:\\d\\d:\\d\\d,"));
    return timeless;
}

// "/S" hands the run to the program with the windows, which shows the dashboard while the
// run goes and leaves the same run files and exit code as the run without it.
TEST_F(CommandLineProgramTest, TheWindowSwitchRunsInTheWindowedProgramWithTheSameResults) {
    // The clock takes its time over the status, so the test can see which program asks.
    ASSERT_TRUE(sim.start(R"({"site": "0001", "clock": "0001", "replies": {"STA": [
                             {"payload": "Online~Idle~Mains OK~Battery OK", "delayMs": 1500}]}})"))
        << sim.errorText().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 offline = closed.serverPort();
    closed.close();
    site.clocks = {tcpClock("1", "Gate", sim.port()), tcpClock("2", "Office", offline)};

    ASSERT_TRUE(runProgram({"STATUS"}));
    const int headlessExitCode = exitCode;
    const QStringList headlessResults = timelessLines(dataLines("CMD_STATUS.TXT"));
    const QStringList headlessErrors = timelessLines(dataLines("ERROR.TXT"));
    EXPECT_EQ(headlessExitCode, CommandFailed);
    EXPECT_EQ(headlessResults.filter("Gate,IP:127.0.0.1,Success").size(), 1)
        << headlessResults.join('\n').toStdString();
    // The offline clock's refusal is said once, as its result and its reason: it is no
    // time-out, and asking again would only be refused again.
    EXPECT_TRUE(headlessResults.filter("Time out!").isEmpty())
        << headlessResults.join('\n').toStdString();
    EXPECT_EQ(headlessResults.filter("Office,IP:127.0.0.1,Connection refused").size(), 1)
        << headlessResults.join('\n').toStdString();
    const QStringList refusals = headlessErrors.filter("Connection refused");
    ASSERT_EQ(refusals.size(), 1) << headlessErrors.join('\n').toStdString();
    EXPECT_TRUE(refusals[0].contains("Office at IP:127.0.0.1"));
    EXPECT_TRUE(refusals[0].endsWith("Get Status not carried out: Connection refused"))
        << refusals[0].toStdString();

    startProgram({"STATUS", "/S"});
    ASSERT_TRUE(sim.waitForFrames(2));
    EXPECT_TRUE(windowedProgramRuns(program.processId()));
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitStatus, QProcess::NormalExit);
    EXPECT_EQ(exitCode, headlessExitCode) << standardError().toStdString();
    EXPECT_EQ(timelessLines(dataLines("CMD_STATUS.TXT")), headlessResults);
    EXPECT_EQ(timelessLines(dataLines("ERROR.TXT")), headlessErrors);
}

TEST_F(CommandLineProgramTest, AnUnknownKeywordIsACommandLineError) {
    site.clocks = {TestClock{}};
    ASSERT_TRUE(runProgram({"FOO", "bar"}));
    EXPECT_EQ(exitCode, UnknownKeyword);
    EXPECT_TRUE(standardError().contains("Unknown keyword FOO: kestrelink /? lists them"))
        << standardError().toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({"Commandline Error : FOO bar", "Finished"}));
    EXPECT_EQ(dataLines("CMD_STATUS.TXT").size(), 2);
    EXPECT_EQ(resultMessages(), QStringList({"Finished FOO"}));
}

// Asking for the usage runs nothing and leaves the morning run's files for the program that
// reads them, byte for byte.
TEST_F(CommandLineProgramTest, TheUsageSwitchesPrintTheUsageAndKeepThePreviousRunFiles) {
    const QByteArray status = "Date,Time,ClockID,ClockName,ClockNetwork,Message\r\n"
                              ",,,,,Start STATUS\r\n,,,,,Finished STATUS\r\n";
    const QByteArray errors = "an earlier run\r\nFinished\r\n";
    for (const char* usageSwitch : {"/?", "--help", "-h"}) {
        folder.writeFile("Data/CMD_STATUS.TXT", status);
        folder.writeFile("Data/ERROR.TXT", errors);
        ASSERT_TRUE(runProgram({usageSwitch})) << usageSwitch;
        EXPECT_EQ(exitCode, 0) << usageSwitch << standardError().toStdString();
        const QStringList printed =
            QString::fromLocal8Bit(standardOutput).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(printed.isEmpty()) << usageSwitch;
        EXPECT_EQ(printed.first(), "Usage: kestrelink KEYWORD [/S]");
        EXPECT_EQ(printed.filter(QRegularExpression("^kestrelink STATUS +asks")).size(), 1);
        EXPECT_EQ(printed.filter(QRegularExpression("^ *6  the command failed")).size(), 1);
        EXPECT_EQ(folder.readFile("Data/CMD_STATUS.TXT"), status) << usageSwitch;
        EXPECT_EQ(folder.readFile("Data/ERROR.TXT"), errors) << usageSwitch;
        EXPECT_FALSE(dataFileExists("KTRLNK.TMP"));
    }
}

// A first run from the command line writes the first-run file, whose only clock is a
// placeholder: the run contacts nobody, says that no clock is set up yet and names the
// window's wizard, which the file keeps due for the first window start.
TEST_F(CommandLineProgramTest, AFirstRunsStatusSaysNoClockIsSetUpAndKeepsTheWizardDue) {
    startWithoutSettings({"STATUS"});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, CommandFailed) << standardError().toStdString();
    const QStringList results =
        QString::fromLatin1(folder.readFile("CMD_STATUS.TXT")).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_TRUE(results.filter("Time out!").isEmpty()) << results.join('\n').toStdString();
    EXPECT_FALSE(results.filter("STATUS: no time clock is set up yet").isEmpty())
        << results.join('\n').toStdString();
    EXPECT_TRUE(results.last().endsWith("Finished STATUS"));
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("SetupWizardPending=True"));
    // No clock's line says it failed, and standard error says what the run files say.
    EXPECT_FALSE(standardError().contains("failed on at least one clock"))
        << standardError().toStdString();
    EXPECT_TRUE(standardError().contains(
        "the command was not carried out: STATUS: no time clock is set up yet"))
        << standardError().toStdString();
}

// Command 100 updates the zones at once, without the due check and its stored time.
TEST_F(CommandLineProgramTest, UpdateTimezoneDefinitionsUpdatesAndLeavesTheDueTimeAlone) {
    kl::test::HttpTestServer server;
    server.putFile("TimeZoneDetails.txt", "[DETAILS]\r\nVersion=0.9\r\n[TIMEZONE_DETAILS]\r\n"
                                          "0=0,GMT+05:45,Kathmandu,,\r\n");
    ASSERT_TRUE(server.serveFiles()) << server.failure().toStdString();
    site.moreData = {"AppUpdateURL=" + server.hostAndPath()};
    const QByteArray done = "TimeZoneUpdateDone=03/02/2021 07:08:09\r\n";
    folder.writeFile("KVDClock.ini",
                     site.kvdClockIni().replace("[DETAILS]\r\n", "[DETAILS]\r\n" + done));
    startWithoutSettings({"UPDATE_TIMEZONE_DEFINITIONS"});
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(server.requests("GET /TimeZoneDetails.txt"), 1);
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({"Finished"}));
    const QByteArray ini = folder.readFile("KVDClock.ini");
    EXPECT_TRUE(ini.contains("\r\n" + done));
    EXPECT_TRUE(ini.contains("VersionLastTimeZoneDetails=0.9\r\n"));
    EXPECT_TRUE(ini.contains("[TIMEZONE_DETAILS]\r\n0=0,GMT+05:45,Kathmandu,,\r\n"));
    EXPECT_FALSE(QFile::exists(folder.filePath("TimeZoneDetails.txt")));
}

} // namespace
