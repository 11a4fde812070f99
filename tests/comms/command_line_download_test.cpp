// Clearing downloads by command-line runs of the program against the legacy clock simulator:
// the export before the clock is told to clear, clocks that fail, and kills at any moment.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include "../devices/r7/r7_clock_sim.h"
#include "command_line_program_fixture.h"
#include "device_common/clocking_download.h"
#include "support/generous_wait.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::GenerousWaitMs;
using kl::test::tcpClock;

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

// Every download's clock says what it saved before its result, also one whose list the download
// never reached: a clock that does not listen, a serial clock without a port, a port that
// cannot be one, an R7 clock that refuses the login.
TEST_F(CommandLineProgramTest, EveryClockOfAFailedDownloadSaysItSavedNothing) {
    kl::test::R7ClockSim r7;
    ASSERT_TRUE(r7.start(QJsonObject{{"user", "admin"}, {"password", "secret"}}))
        << r7.failure().toStdString();
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 offline = closed.serverPort();
    closed.close();
    kl::test::TestClock serial = kl::test::serialClock("2", "Serial");
    serial.commPort = "NA";
    kl::test::TestClock typo = tcpClock("3", "Typo", 0);
    typo.portText = "3O01";
    kl::test::TestClock refusing = tcpClock("4", "Refusing", r7.port());
    refusing.family = kl::model::DeviceFamily::R7;
    site.clocks = {tcpClock("1", "Gate", offline), serial, typo, refusing};
    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
    EXPECT_EQ(exitCode, CommandFailed);
    for (const QString name : {"Gate", "Serial", "Typo", "Refusing"}) {
        QStringList messages;
        for (const QString& line : dataLines("CMD_STATUS.TXT").filter("," + name + ","))
            messages << line.section(',', 5);
        EXPECT_EQ(messages.mid(messages.size() - 2), QStringList({"0 clockings saved", "FAILED!"}))
            << name.toStdString() << ": " << messages.join('|').toStdString();
    }
}

// A clock that serves its clockings again after they were saved has them left out as its
// pending record says; a record line that wrongly matched would drop a clocking the same way,
// so the clock's result line and ERROR.TXT give the count, not only the audit log. Its end
// transaction was acknowledged, so the run also says that the clock was not cleared.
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

    EXPECT_EQ(exitCode, CommandFailed) << standardError().toStdString();
    EXPECT_TRUE(standardError().contains(kl::device_common::KeptWhatItCleared))
        << standardError().toStdString();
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
        // The kill's random instant is the behaviour under test. A run that ended before it
        // (a fast machine ends the download within the wait) is checked like a killed one.
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            ASSERT_TRUE(program.waitForFinished(kl::test::GenerousWaitMs));
        }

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

// A save journal that cannot be replayed whole (its record puts the export file's lines before
// the file's start, as only a damaged journal can) no longer holds up every run: the start sets
// it aside under a name that says so, says where and what to do, and the download saves and
// clears as usual.
TEST_F(CommandLineProgramTest, ADamagedSaveJournalIsSetAsideAndTheDownloadGoesOn) {
    ASSERT_TRUE(sim.start(R"({"site": "0001", "clock": "0001",
                              "clockings": ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,"]})"))
        << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};
    folder.writeFile("Data/Transactions.txt", "earlier\r\n");
    const QByteArray exportPath = QFile::encodeName(folder.filePath("Data/Transactions.txt"));
    struct stat exported {};
    ASSERT_EQ(::stat(exportPath.constData(), &exported), 0);
    const QByteArray numbered = QByteArray::number(quint64(exported.st_dev)) + ' ' +
                                QByteArray::number(quint64(exported.st_ino)) + ' ' +
                                exportPath.toPercentEncoding();
    folder.writeFile("SaveInProgress.journal",
                     "0 9 " + numbered + "\nB -9 " + numbered + " 6\nlost\r\n\nC\n");
    ASSERT_EQ(
        ::chmod(QFile::encodeName(folder.filePath("SaveInProgress.journal")).constData(), 0600), 0);

    ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));

    // The clock's download went through; the run still ends as one that kept clockings out.
    EXPECT_EQ(exitCode, 8) << standardError().toStdString();
    EXPECT_FALSE(QFile::exists(folder.filePath("SaveInProgress.journal")));
    const QStringList asides =
        QDir(folder.path()).entryList({"SaveInProgress-not-replayed-*.journal"});
    ASSERT_EQ(asides.size(), 1);
    EXPECT_TRUE(folder.readFile(asides.first()).contains("\nlost\r\n"));
    for (const QString& said :
         {standardError(), QString::fromLatin1(folder.readFile("Data/ERROR.TXT")),
          resultMessages().join('\n')})
        EXPECT_TRUE(said.contains("could not be replayed whole") &&
                    said.contains(folder.filePath(asides.first())) &&
                    said.contains("add those it lacks by hand"))
            << said.toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
    EXPECT_EQ(resultMessages().filter("Success").size(), 1)
        << resultMessages().join('\n').toStdString();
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

// A second export destination on a read-only share (a read-only bind mount, which binds root
// too) that holds its export file: the failure names the file the user configured, not the
// numbered alternate the writer moved on to.
TEST_F(CommandLineProgramTest, AnExportOnAReadOnlyShareNamesTheConfiguredFile) {
    if (!privateMountsAvailable())
        GTEST_SKIP() << "a read-only mount needs root and a private mount namespace";
    const QString share = folder.filePath("Share");
    QDir().mkpath(share);
    folder.writeFile("Share/Transactions.txt", "");
    site.moreData = {"TransFileFormat1=TXT", "ClockImportExportDir1=" + share};
    ASSERT_TRUE(sim.start(R"({"clockings": ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,"]})"))
        << sim.errorText().toStdString();
    site.clocks = {tcpClock("1", "Gate", sim.port())};

    ASSERT_TRUE(
        runWithPrivateMounts(QString("mount --bind -o ro '%1' '%1'").arg(share), {"RTVWITHCLEAR"}));

    EXPECT_NE(exitCode, 0);
    const QStringList errors = dataLines("ERROR.TXT");
    EXPECT_FALSE(errors.filter("Cannot write " + share + "/Transactions.txt: ").isEmpty())
        << errors.join('\n').toStdString();
}

} // namespace
