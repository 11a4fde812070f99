#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "support/generous_wait.h"
#include "support/http_test_server.h"
#include "support/legacy_clock_sim.h"
#include "support/site_settings.h"
#include "support/socat_pty_pair.h"
#include "support/sync_calls.h"
#include "support/temp_program_folder.h"

using namespace std::chrono_literals;

namespace {

using kl::test::GenerousWaitMs;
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

    // Starts the program with `arguments` and returns at once.
    void startProgram(const QStringList& arguments) {
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        startWithoutSettings(arguments);
    }
    // The same with the program folder as it stands, KVDClock.ini or not.
    void startWithoutSettings(const QStringList& arguments) {
        setEnvironment(program);
        program.start(KL_KESTRELINK_PATH, arguments);
    }
    void setEnvironment(QProcess& process) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (userHome.isEmpty()) {
            environment.insert("KESTRELINK_HOME", home.isEmpty() ? folder.path() : home);
        } else {
            environment.remove("KESTRELINK_HOME");
            environment.remove("XDG_DATA_HOME");
            environment.insert("HOME", userHome);
        }
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }

    // Runs the program with `arguments` in a mount namespace of its own, after the shell
    // commands `mounts` have run there; false when the program did not end.
    bool runWithPrivateMounts(const QString& mounts, const QStringList& arguments) {
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        setEnvironment(program);
        program.start("unshare", QStringList{"--mount", "--", "sh", "-ec",
                                             mounts + "\nexec \"$0\" \"$@\"", KL_KESTRELINK_PATH} +
                                     arguments);
        return programEnded();
    }
    // Mounting needs root: the suite runs as root; elsewhere the test cannot be made.
    static bool privateMountsAvailable() {
        return ::geteuid() == 0 && QProcess::execute("unshare", {"--mount", "true"}) == 0;
    }

    // Waits for the program to end; false when it did not end within the generous bound.
    bool programEnded() {
        if (!program.waitForFinished(GenerousWaitMs)) {
            program.kill();
            program.waitForFinished();
            return false;
        }
        exitStatus = program.exitStatus();
        exitCode = program.exitCode();
        standardOutput = program.readAllStandardOutput();
        m_standardError = QString::fromLocal8Bit(program.readAllStandardError());
        return true;
    }

    // Runs the program with `arguments` to its end.
    bool runProgram(const QStringList& arguments) {
        startProgram(arguments);
        return programEnded();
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
    QProcess program;
    QMap<QString, QString> extraEnvironment;
    // KESTRELINK_HOME when not the fixture's folder.
    QString home;
    // When set, the user's home folder, and the program folder is the default one below it.
    QString userHome;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QString m_standardError;

public:
    const QString& standardError() const { return m_standardError; }
};

const QString Header = "Date,Time,ClockID,ClockName,ClockNetwork,Message";

// Exit codes of command-line mode, as the README gives them to calling programs.
constexpr int SettingsRefused = 1;
constexpr int ProgramFolderHeld = 2;
constexpr int ProgramFolderUnusable = 3;
constexpr int RunFilesIncomplete = 4;
constexpr int CommandFailed = 6;
constexpr int UnknownKeyword = 7;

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

// Whether the process `pid` or one of its children runs the program with the windows.
bool windowedProgramRuns(qint64 pid) {
    const QString self = QString::number(pid);
    QFile childList(QString("/proc/%1/task/%1/children").arg(self));
    QStringList processes = {self};
    if (childList.open(QIODevice::ReadOnly))
        processes += QString::fromLatin1(childList.readAll()).split(' ', Qt::SkipEmptyParts);
    for (const QString& process : processes)
        if (QFileInfo("/proc/" + process + "/exe").symLinkTarget().endsWith("/kestrelink-windows"))
            return true;
    return false;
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
        EXPECT_EQ(folder.readFile("Data/CMD_STATUS.TXT"), status) << usageSwitch;
        EXPECT_EQ(folder.readFile("Data/ERROR.TXT"), errors) << usageSwitch;
        EXPECT_FALSE(dataFileExists("KTRLNK.TMP"));
    }
}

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
    EXPECT_EQ(results.first(), Header);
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
// standard error and the exit code say so.
TEST_F(CommandLineProgramTest, ADataFolderOnAFullDiskIsSaidOnStandardErrorAndTheExitCode) {
    if (!privateMountsAvailable())
        GTEST_SKIP() << "a small file system needs root and a private mount namespace";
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

// Two clocks, each with clockings of its own; each clock is told to clear its clockings only
// once they are in the export file, and the archive holds them too.
TEST_F(CommandLineProgramTest, ADownloadThatClearsWritesTheExportBeforeTheClockIsToldToClear) {
    const auto scenario = [](const char* clock, const char* card) {
        QStringList clockings;
        for (int minute = 0; minute < 5; ++minute)
            clockings << QString("\"0001.%1,I,%2,02/03/2026,08:0%3:00,,,,,,\"")
                             .arg(clock, card)
                             .arg(minute);
        // The clock takes its time over the end transaction, so the test can look at the
        // export file while the clock has not been told to clear yet.
        return QString(R"({"site": "0001", "clock": "%1", "clockingsPerBlock": 2,
                           "replies": {"ETP": [{"delayMs": 1000}]}, "clockings": [%2]})")
            .arg(clock, clockings.join(','))
            .toLatin1();
    };
    kl::test::LegacyClockSim second;
    ASSERT_TRUE(sim.start(scenario("0001", "1001"))) << sim.errorText().toStdString();
    ASSERT_TRUE(second.start(scenario("0002", "2002"))) << second.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port()), tcpClock("2", "Office", second.port())};
    startProgram({"RTVWITHCLEAR"});

    const auto exported = [this](const char* card) {
        return folder.readFile("Data/Transactions.txt").count(card);
    };
    for (auto* clock : {&sim, &second}) {
        const char* card = clock == &sim ? "1001" : "2002";
        ASSERT_TRUE(QTest::qWaitFor(
            [clock] {
                for (const auto& frame : clock->frames())
                    if (frame.code == "ETP")
                        return true;
                return false;
            },
            GenerousWaitMs))
            << card;
        // The end transaction was logged before the clock answered it: by then the
        // clockings were already written.
        EXPECT_EQ(exported(card), 5) << card;
    }
    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitCode, 0);

    for (auto* clock : {&sim, &second}) {
        QList<QByteArray> codes;
        for (const auto& frame : clock->frames())
            codes << frame.code;
        EXPECT_EQ(codes.count("ETP"), 1);
        EXPECT_EQ(codes.last(), "ETP");
        EXPECT_TRUE(codes.contains("DLC"));
    }
    const QStringList archives =
        QDir(folder.filePath("Archive/Primary")).entryList({"Transactions_*.txt"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    const QByteArray archived = folder.readFile("Archive/Primary/" + archives.first());
    EXPECT_EQ(archived.count("1001"), 5);
    EXPECT_EQ(archived.count("2002"), 5);
    EXPECT_EQ(resultMessages().filter("Success").size(), 2)
        << resultMessages().join('\n').toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").last(), "Finished");
}

// The first clock does not listen, the second holds three blocks: the run still ends, the
// second clock's clockings are exported once and it is cleared.
TEST_F(CommandLineProgramTest, AClearingDownloadPastAnOfflineClockEndsAndExportsEachClockingOnce) {
    QStringList clockings;
    for (int minute = 0; minute < 6; ++minute)
        clockings << QString("\"0001.0002,I,2002,02/03/2026,08:0%1:00,,,,,,\"").arg(minute);
    ASSERT_TRUE(sim.start(QString(R"({"site": "0001", "clock": "0002", "clockingsPerBlock": 2,
                                      "clockings": [%1]})")
                              .arg(clockings.join(','))
                              .toLatin1()))
        << sim.errorText().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 offline = closed.serverPort();
    closed.close();
    site.clocks = {tcpClock("1", "Gate", offline), tcpClock("2", "Office", sim.port())};
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    // The run went through, but not on every clock: the calling program is told so.
    EXPECT_EQ(exitCode, CommandFailed);
    EXPECT_TRUE(standardError().contains("the command failed on at least one clock"))
        << standardError().toStdString();

    const QByteArray exported = folder.readFile("Data/Transactions.txt");
    for (int minute = 0; minute < 6; ++minute)
        EXPECT_EQ(exported.count(QString("08:0%1:00").arg(minute).toLatin1()), 1) << minute;
    QList<QByteArray> codes;
    for (const auto& frame : sim.frames())
        codes << frame.code;
    EXPECT_EQ(codes, QList<QByteArray>({"DLS", "DLC", "NBR", "NBR", "NBR", "ETP"}));
    // Told to clear, and asked nothing after the end transaction was acknowledged.
    EXPECT_EQ(codes.count("ETP"), 1);
    EXPECT_EQ(resultMessages().filter("Success").size(), 1)
        << resultMessages().join('\n').toStdString();
    EXPECT_EQ(resultMessages().filter("FAILED!").size(), 1);
}

// A clock that serves its clockings again after they were saved has them left out as its
// pending record says; a record line that wrongly matched would drop a clocking the same way,
// so the clock's result line and ERROR.TXT give the count, not only the audit log.
TEST_F(CommandLineProgramTest, ClockingsLeftOutAsSavedBeforeAreCountedInTheRunFiles) {
    const QByteArray scenario = R"({"site": "0001", "clock": "0002", "clockings": [
        "0001.0002,I,2002,02/03/2026,08:00:00,,,,,,",
        "0001.0002,I,2002,02/03/2026,08:01:00,,,,,,",
        "0001.0002,O,2002,02/03/2026,17:00:00,,,,,,"]})";
    ASSERT_TRUE(sim.start(scenario)) << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    ASSERT_EQ(exitCode, 0) << standardError().toStdString();
    EXPECT_TRUE(resultMessages().filter("left out as saved before").isEmpty());

    kl::test::LegacyClockSim again;
    ASSERT_TRUE(again.start(scenario)) << again.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", again.port())};
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));

    EXPECT_EQ(exitCode, 0) << standardError().toStdString();
    EXPECT_EQ(folder.readFile("Data/Transactions.txt").count("2002"), 3);
    EXPECT_EQ(resultMessages().filter("3 clockings left out as saved before").size(), 1)
        << resultMessages().join('\n').toStdString();
    EXPECT_EQ(dataLines("ERROR.TXT").filter("3 clockings left out as saved before").size(), 1)
        << dataLines("ERROR.TXT").join('\n').toStdString();
}

// kill -9 at seeded-random moments of a clearing download, each followed by a rerun to its
// end: every clocking ends up in the export and the archive once, and no line is cut. A kill
// after the save was on the disk but before the clock heard the end transaction that clears
// it leaves the clockings on the clock: the rerun finds them in the clock's pending record.
TEST_F(CommandLineProgramTest, AKillDuringADownloadLosesNoClockingAndCutsNoLine) {
    std::mt19937 random(15);
    const QRegularExpression wholeLine("^0001\\.0001,I,\\d+,02/03/2026,08:\\d\\d:00,,,,,,$");
    const auto savedLines = [this] {
        QByteArray bytes = folder.readFile("Data/Transactions.txt");
        for (const QString& name : QDir(folder.filePath("Archive/Primary")).entryList(QDir::Files))
            bytes += folder.readFile("Archive/Primary/" + name);
        return QString::fromLatin1(bytes).split("\r\n", Qt::SkipEmptyParts);
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QStringList clockings;
        QStringList cards;
        for (int i = 0; i < 60; ++i) {
            cards << QString::number(1000 * (round + 1) + i);
            clockings << QString("\"0001.0001,I,%1,02/03/2026,08:%2:00,,,,,,\"")
                             .arg(cards.last())
                             .arg(i, 2, 10, QLatin1Char('0'));
        }
        kl::test::LegacyClockSim clock;
        ASSERT_TRUE(clock.start(QString(R"({"site": "0001", "clock": "0001",
                                            "clockingsPerBlock": 6, "clockings": [%1]})")
                                    .arg(clockings.join(','))
                                    .toLatin1()))
            << clock.errorText().toStdString();
        site.clocks = {tcpClock("1", "Gate", clock.port())};

        startProgram({"RTVWITHCLEAR"});
        // Most kills fall near the end, where the save and the end transaction are.
        ASSERT_TRUE(clock.waitForFrames(std::uniform_int_distribution<int>(4, 13)(random)));
        // The kill's random instant is the behaviour under test.
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        program.kill();
        ASSERT_TRUE(program.waitForFinished(kl::test::GenerousWaitMs));

        ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
        const QStringList lines = savedLines();
        for (const QString& line : lines)
            EXPECT_TRUE(wholeLine.match(line).hasMatch()) << line.toStdString();
        // Once in the export, once in the archive.
        for (const QString& card : cards)
            EXPECT_EQ(lines.filter("," + card + ",").size(), 2) << card.toStdString();
    }
}

// kill -9 once the clockings are saved and the clock has not taken the end transaction: the
// rerun gets them from the clock again, writes none of them twice and clears them.
TEST_F(CommandLineProgramTest, AKillBetweenTheSaveAndTheEndTransactionWritesNothingTwice) {
    ASSERT_TRUE(
        sim.start(R"({"site": "0001", "clock": "0001", "replies": {"ETP": [{"silent": true}, {}]},
        "clockings": ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,",
                      "0001.0001,I,1001,02/03/2026,08:01:00,,,,,,"]})"))
        << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    startProgram({"RTVWITHCLEAR"});
    const auto endTransactionSent = [this] {
        const QList<kl::test::SimFrame> frames = sim.frames();
        return std::any_of(frames.begin(), frames.end(),
                           [](const auto& frame) { return frame.code == "ETP"; });
    };
    ASSERT_TRUE(kl::test::waitGenerously(endTransactionSent));
    program.kill();
    program.waitForFinished();

    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    const QByteArray exported = folder.readFile("Data/Transactions.txt");
    EXPECT_EQ(exported.count("\r\n"), 2) << exported.constData();
    EXPECT_EQ(exported.count(",1000,"), 1);
    EXPECT_EQ(exported.count(",1001,"), 1);
    EXPECT_EQ(resultMessages().filter("Success").size(), 1)
        << resultMessages().join('\n').toStdString();
}

// A kill in the middle of a save leaves its journal and the lines it was appending: the next
// start, even of a run that saves nothing, takes those lines back off before anything else.
TEST_F(CommandLineProgramTest, AStartRollsBackASaveThatAKillInterrupted) {
    ASSERT_TRUE(startSim());
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    const QByteArray committed = "0001.0001,I,1000,02/03/2026,08:00:00,,,,,,\r\n";
    folder.writeFile("Data/Transactions.txt", committed);
    const QByteArray exportPath = QFile::encodeName(folder.filePath("Data/Transactions.txt"));
    struct stat exported {};
    ASSERT_EQ(::stat(exportPath.constData(), &exported), 0);
    folder.writeFile("SaveInProgress.journal", "0 " + QByteArray::number(committed.size()) + ' ' +
                                                   QByteArray::number(quint64(exported.st_dev)) +
                                                   ' ' +
                                                   QByteArray::number(quint64(exported.st_ino)) +
                                                   ' ' + exportPath.toPercentEncoding() + '\n');
    // As the program writes its journals: its user's, readable by no one else.
    ASSERT_EQ(
        ::chmod(QFile::encodeName(folder.filePath("SaveInProgress.journal")).constData(), 0600), 0);
    QFile partial(folder.filePath("Data/Transactions.txt"));
    ASSERT_TRUE(partial.open(QIODevice::Append));
    partial.write("0001.0001,I,1001,02/03/2026,08:01:00,,,,,,\r\n0001.0001,I,10");
    partial.close();

    ASSERT_TRUE(runProgram({"STATUS"}));

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(folder.readFile("Data/Transactions.txt"), committed);
    EXPECT_FALSE(QFile::exists(folder.filePath("SaveInProgress.journal")));
}

// A link, or a file of another user, where the export file should be: the save is refused
// and says which file, the file is left as it is, and the clock is not cleared.
TEST_F(CommandLineProgramTest, AnExportFileThatIsNotTheProgramsOwnFailsTheDownload) {
    const QString exportPath = folder.filePath("Data/Transactions.txt");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link);
        QFile::remove(exportPath);
        const QByteArray other = "another program's file\r\n";
        if (link) {
            folder.writeFile("Elsewhere.txt", other);
            ASSERT_TRUE(QFile::link(folder.filePath("Elsewhere.txt"), exportPath));
        } else {
            folder.writeFile("Data/Transactions.txt", other);
            ASSERT_EQ(::chown(QFile::encodeName(exportPath).constData(), 4321, 4321), 0);
        }
        kl::test::LegacyClockSim clock;
        ASSERT_TRUE(clock.start(R"({"site": "0001", "clock": "0001", "clockings":
                                    ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,"]})"))
            << clock.errorText().toStdString();
        site.clocks = {tcpClock("1", "Gate", clock.port())};

        ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));

        EXPECT_EQ(resultMessages().filter("FAILED!").size(), 1)
            << resultMessages().join('\n').toStdString();
        // The audit log is off by default: ERROR.TXT is where the calling program looks.
        EXPECT_EQ(exitCode, 6);
        // The refusal once on its own, and as the reason the clock's download failed.
        const QStringList errors = dataLines("ERROR.TXT");
        EXPECT_EQ(
            errors.filter(QRegularExpression("^Refused " + QRegularExpression::escape(exportPath)))
                .size(),
            1)
            << errors.join('\n').toStdString();
        EXPECT_EQ(
            errors
                .filter("not carried out: Failed to save clockings to file! Refused " + exportPath)
                .size(),
            1)
            << errors.join('\n').toStdString();
        for (const auto& frame : clock.frames())
            EXPECT_NE(frame.code, "ETP");
        EXPECT_EQ(folder.readFile(link ? "Elsewhere.txt" : "Data/Transactions.txt"), other);
        EXPECT_EQ(QFileInfo(exportPath).isSymLink(), link);
        EXPECT_TRUE(folder.auditLog().contains(("Refused " + exportPath).toLocal8Bit()));
    }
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
