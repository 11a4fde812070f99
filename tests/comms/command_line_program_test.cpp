#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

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

    // Starts the program with `arguments` and returns at once.
    void startProgram(const QStringList& arguments) {
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        for (auto it = extraEnvironment.cbegin(); it != extraEnvironment.cend(); ++it)
            environment.insert(it.key(), it.value());
        program.setProcessEnvironment(environment);
        program.start(KL_KESTRELINK_PATH, arguments);
    }

    // Waits for the program to end; false when it did not end within a minute.
    bool programEnded() {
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

// Boxes that would stop a run for a person are never shown: a short-date format that is not
// accepted and settings that cannot be set up both end in the run files instead.
TEST_F(CommandLineProgramTest, NoBoxEverWaitsAndAFailedSetUpStillLeavesTheRunFiles) {
    // A short-date format of "M/d/yy", which is not accepted.
    extraEnvironment["LC_ALL"] = "en_US.UTF-8";
    ASSERT_TRUE(runProgram({"FOO"}));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(resultMessages(), QStringList({"Finished FOO"}));

    // A file where the log folder belongs: the program folders cannot be made.
    QFile::remove(folder.filePath("Data/ERROR.TXT"));
    QDir(folder.filePath("Logs")).removeRecursively();
    folder.writeFile("Logs", "not a folder");
    ASSERT_TRUE(runProgram({"STATUS"}));
    EXPECT_EQ(exitCode, 1);
    const QString failure = "There was a problem setting up configuration details and therefore "
                            "cannot proceed.  Please check with vendor.";
    EXPECT_EQ(dataLines("ERROR.TXT"), QStringList({failure, "Finished"}));
    EXPECT_EQ(resultMessages(), QStringList({failure, "Finished STATUS"}));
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
            30'000))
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

// kill -9 at seeded-random moments of a clearing download, each followed by a rerun to its
// end: every clocking ends up in the export and the archive, no line is cut, and a clocking
// is there twice only when the kill came after the save was on the disk (no save journal
// left) but before the clock heard the end transaction that clears it.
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
        clock.waitForFrames(std::uniform_int_distribution<int>(4, 13)(random));
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        program.kill();
        program.waitForFinished();
        QTest::qWait(50);
        bool cleared = false;
        for (const auto& frame : clock.frames())
            cleared = cleared || frame.code == "ETP";
        const bool onDisk =
            !QFile::exists(folder.filePath("SaveInProgress.journal")) &&
            folder.readFile("Data/Transactions.txt").contains("," + cards[0].toLatin1() + ",");

        ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
        const QStringList lines = savedLines();
        for (const QString& line : lines)
            EXPECT_TRUE(wholeLine.match(line).hasMatch()) << line.toStdString();
        const qsizetype copies = onDisk && !cleared ? 2 : 1;
        for (const QString& card : cards)
            EXPECT_EQ(lines.filter("," + card + ",").size(), 2 * copies) << card.toStdString();
    }
}

} // namespace
