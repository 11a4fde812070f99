// Upload keywords from the command line on clocks of every family: legacy clocks (the legacy
// clock simulator), a ZKTeco VF-series clock (the VF-series simulator), a cloud clock, an
// R7-series clock and a face terminal (their simulators). Every enabled clock has its result
// lines, whatever became of the upload on it.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>

#include "comms/command_line_exit.h"
#include "mixed_family_site.h"

namespace {

using kl::comms::CommandLineExit::CommandFailed;
using kl::comms::CommandLineExit::Done;
using kl::model::DeviceFamily;

class CommandLineUploadTest : public kl::test::MixedFamilySite {};

// The families that take no employee file say so and owe nothing, so a daily upload from
// cron on a mixed site ends with code 0 when every clock that takes it took it.
TEST_F(CommandLineUploadTest, ClocksWhoseFamilyTakesNoEmployeeFileSaySkippedNotSuccess) {
    startClocks();
    folder.writeFile("Data/Employee.txt", "****.****,1001,Alice Smith\r\n");
    EXPECT_EQ(run("UPLOADEMPLOYEES"), Done);

    const QMap<QString, QStringList> messages = clockMessages();
    EXPECT_EQ(messages.value("Gate").last(), "Success");
    EXPECT_EQ(messages.value("Yard").last(), "Success");
    EXPECT_EQ(messages.value("Door").last(),
              "Skipped: ZKTeco VF-Series clocks do not take Upload Employees");
    EXPECT_EQ(messages.value("Cloud").last(),
              "Skipped: Tempovant Cloud API clocks do not take Upload Employees");
    const QStringList sent = framesFor("0001", "UED");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().contains("1001,Alice Smith"));
    EXPECT_EQ(framesFor("0004", "UED").size(), 1);
    EXPECT_TRUE(zk.packets().isEmpty());
    EXPECT_TRUE(runLogSays("Door", "Skipped: ZKTeco VF-Series clocks do not take Upload Employees"))
        << dataLines("ERROR.TXT").join('\n').toStdString();
}

// A clock no line of the file is meant for has nothing to do, which is no failure.
TEST_F(CommandLineUploadTest, AClockWithoutLinesInTheFileSaysItHadNothingToSend) {
    startClocks();
    folder.writeFile("Data/Employee.txt", "0001.0001,1001,Alice Smith\r\n");
    EXPECT_EQ(run("UPLOADEMPLOYEES"), Done);

    const QMap<QString, QStringList> messages = clockMessages();
    EXPECT_EQ(messages.value("Gate").last(), "Success");
    const QString nothing =
        "Nothing to send: Employee.txt holds no lines for this clock and none for all clocks";
    for (const char* name : {"Door", "Cloud", "Yard"})
        EXPECT_EQ(messages.value(name), QStringList({nothing})) << name;
    EXPECT_TRUE(framesFor("0004", "UED").isEmpty());
    EXPECT_TRUE(runLogSays("Yard", nothing));
}

// A file with lines for every clock and lines for one clock: each clock of every family is
// sent the all-clocks lines, and only the addressee its own.
TEST_F(CommandLineUploadTest, EveryClockGetsTheAllClocksLinesAndOnlyItsAddresseeTheOthers) {
    startClocks();
    addR7AndFaceClocks();
    folder.writeFile("Data/Employee.txt",
                     "****.****,1001,Alice Smith\r\n0001.0001,1002,Bob Jones\r\n");
    EXPECT_EQ(run("UPLOADEMPLOYEES"), Done) << dataLines("ERROR.TXT").join('|').toStdString();

    const QMap<QString, QStringList> messages = clockMessages();
    for (const char* name : {"Gate", "Yard", "Dock", "Lobby"})
        EXPECT_EQ(messages.value(name).last(), "Success") << name;
    const QStringList gate = framesFor("0001", "UED");
    ASSERT_EQ(gate.size(), 1);
    EXPECT_TRUE(gate.first().contains("1001,Alice Smith"));
    EXPECT_TRUE(gate.first().contains("1002,Bob Jones"));
    const QStringList yard = framesFor("0004", "UED");
    ASSERT_EQ(yard.size(), 1);
    EXPECT_TRUE(yard.first().contains("1001,Alice Smith"));
    EXPECT_FALSE(yard.first().contains("1002"));
    const QString posted = r7EmployeePosts().join('|');
    EXPECT_TRUE(posted.contains("1001")) << posted.toStdString();
    EXPECT_FALSE(posted.contains("1002")) << posted.toStdString();
    EXPECT_EQ(facePersonIds(), QStringList{"1001"});
}

// The window counts the same run as the command line does: every clock took its lines, so it
// is done without a clock not carried out.
TEST_F(CommandLineUploadTest, TheWindowCountsAMixedFileAsTheCommandLineDoes) {
    startClocks();
    addR7AndFaceClocks();
    folder.writeFile("Data/Employee.txt",
                     "****.****,1001,Alice Smith\r\n0001.0001,1002,Bob Jones\r\n");
    writeSite();
    ASSERT_TRUE(load());
    comms->engine().subStartComms(kl::model::Command::UploadEmployees);
    EXPECT_TRUE(app.run.ClocksNotCarriedOut.isEmpty())
        << app.run.ClocksNotCarriedOut.join('|').toStdString();
    EXPECT_EQ(facePersonIds(), QStringList{"1001"});
}

// STOP while the first of three legacy clocks takes its employees packet by packet: that clock is
// left part done and is named with how far it got, in the summary, the message log and the
// audit log, beside the clocks after it that were sent nothing.
TEST_F(CommandLineUploadTest, AStoppedEmployeeUploadNamesTheClockLeftPartDone) {
    ASSERT_TRUE(sim.start(R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}],
                                          "UED": [{"payload": "ACK", "delayMs": 100}],
                                          "AED": [{"payload": "ACK", "delayMs": 100}]}})"))
        << sim.errorText().toStdString();
    site.clocks = {kl::test::tcpClock("1", "Gate", sim.port()),
                   kl::test::tcpClock("2", "Door", sim.port()),
                   kl::test::tcpClock("3", "Yard", sim.port())};
    QString employees;
    for (int i = 0; i < 1000; ++i)
        employees += QString("****.****,%1,Employee number %1\r\n").arg(10000 + i);
    folder.writeFile("Data/Employee.txt", employees.toLatin1());
    writeSite();
    ASSERT_TRUE(load());
    // The first packet goes as UED, the ones after it as AED.
    const auto packetsTo = [this](const QByteArray& clock) {
        return framesFor(clock, "UED").size() + framesFor(clock, "AED").size();
    };
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (packetsTo("0001") < 3)
            return;
        stopper.stop();
        dashboard->butStdApp_Click(kl::comms::Dashboard::StopButtonIndex);
    });
    stopper.start(1);
    comms->engine().subStartComms(kl::model::Command::UploadEmployees);

    ASSERT_GE(packetsTo("0001"), 3) << app.messageLog.text().toStdString();
    ASSERT_EQ(packetsTo("0002"), 0);
    const QStringList& notDone = app.run.ClocksNotCarriedOut;
    ASSERT_EQ(notDone.size(), 3) << notDone.join('|').toStdString();
    static const QRegularExpression howFar(
        "^1\\.1: stopped after ([0-9]+) of 1,000 employees sent$");
    const QRegularExpressionMatch match = howFar.match(notDone[0]);
    ASSERT_TRUE(match.hasMatch()) << notDone[0].toStdString();
    const int sent = match.captured(1).toInt();
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, 1000);
    EXPECT_TRUE(notDone[1].startsWith("1.2: ")) << notDone[1].toStdString();
    const QString line =
        QString("Clock # 1.1 - left part done: stopped after %1 of 1,000 employees sent").arg(sent);
    EXPECT_TRUE(QString::fromLatin1(auditLog()).contains(line)) << auditLog().toStdString();
    EXPECT_TRUE(app.messageLog.text().contains(line));
    EXPECT_TRUE(comms->engine().progress().display().Label.contains(
        "1.1: stopped after " + QString::number(sent) + " of 1,000 employees sent"));
}

// R7-series clocks and face terminals skip the upload files their family does not take, as
// the other families do, so a site with every family sends its upload files from cron.
TEST_F(CommandLineUploadTest, R7ClocksAndFaceTerminalsSkipTheUploadFilesTheyDoNotTake) {
    startClocks();
    // The cloud clock would take the jobs through an integration this site does not have.
    site.clocks[2].enabled = false;
    addR7AndFaceClocks();
    struct Case {
        QString keyword;
        QString file;
        QByteArray line;
        QString command;
        bool r7Takes;
    };
    const QList<Case> cases = {
        {"SETRELAYS", "Relay.txt", "****.****,0800,0111110,1,M,5", "Set Relay Events", true},
        {"UPLOADJOBCOSTING", "JobCosting.txt", "****.****,1,Cleaning", "Upload Jobs", true},
        {"UPLOADFUNCTIONKEYS", "Functionkeys.txt", "****.****,1,IN", "Upload Function Keys", false},
        {"UPLOAD_LEVEL_MESSAGES", "LevelMessages.txt", "****.****,1,Hello", "Upload Level Messages",
         false},
        {"UPLOAD_DEPARTMENTS", "Department.txt", "****.****,1,Sales", "Upload Departments", false},
    };
    writeSite();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.keyword.toStdString());
        folder.writeFile("Data/" + test.file, test.line + "\r\n");
        ASSERT_TRUE(load());
        EXPECT_EQ(dashboard->runCommandLine(test.keyword), Done)
            << dataLines("ERROR.TXT").join('|').toStdString();
        const QMap<QString, QStringList> messages = clockMessages();
        const QString faceSkip = "Skipped: Uface Series clocks do not take " + test.command;
        EXPECT_EQ(messages.value("Lobby").last(), faceSkip);
        EXPECT_TRUE(runLogSays("Lobby", faceSkip));
        EXPECT_EQ(messages.value("Dock").last(),
                  test.r7Takes ? "Success"
                               : "Skipped: Tempovant R7-Series clocks do not take " + test.command);
        EXPECT_NE(messages.value("Gate").last(), "FAILED!");
    }
}

// A missing upload file fails each of the six upload keywords on every enabled clock, naming
// the file and the folder it was looked for in; no clock is contacted.
TEST_F(CommandLineUploadTest, AMissingUploadFileFailsEveryClockAndNamesTheFileAndFolder) {
    startClocks();
    writeSite();
    const QMap<QString, QString> files = {
        {"SETRELAYS", "Relay.txt"},
        {"UPLOADEMPLOYEES", "Employee.txt"},
        {"UPLOADFUNCTIONKEYS", "Functionkeys.txt"},
        {"UPLOAD_LEVEL_MESSAGES", "LevelMessages.txt"},
        {"UPLOAD_DEPARTMENTS", "Department.txt"},
        {"UPLOADJOBCOSTING", "JobCosting.txt"},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_TRUE(load());
        EXPECT_EQ(dashboard->runCommandLine(it.key()), CommandFailed);
        const QString reason = it.value() + " was not found in " + folder.filePath("Data");
        const QMap<QString, QStringList> messages = clockMessages();
        EXPECT_EQ(messages.keys(), QStringList({"Cloud", "Door", "Gate", "Yard"}));
        for (const QStringList& clock : messages)
            EXPECT_EQ(clock, QStringList({"Not sent: " + reason, "FAILED!"}));
        // The reporter's own lines of the failed preparation may stand before the reason.
        const QStringList errors = dataLines("ERROR.TXT");
        EXPECT_TRUE(errors.contains(it.key() + ": " + reason + ", so no clock was sent anything"))
            << errors.join('|').toStdString();
        EXPECT_EQ(errors.value(errors.size() - 1), "Finished");
    }
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_TRUE(zk.packets().isEmpty());
}

// A legacy clock that refuses its employees ends the upload: it fails with the one failure
// word, and the clocks after it are named as not sent.
TEST_F(CommandLineUploadTest, ARefusedUploadFailsAndNamesTheClocksNotReached) {
    startClocks(R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}],
                                "UED": [{"payload": "NACK"}]}})");
    folder.writeFile("Data/Employee.txt", "****.****,1001,Alice Smith\r\n");
    EXPECT_EQ(run("UPLOADEMPLOYEES"), CommandFailed);

    const QMap<QString, QStringList> messages = clockMessages();
    EXPECT_EQ(messages.value("Gate").last(), "FAILED!");
    const QString notReached = "Not sent: the upload ended at an earlier clock";
    for (const char* name : {"Door", "Cloud", "Yard"})
        EXPECT_EQ(messages.value(name), QStringList({notReached, "FAILED!"})) << name;
    EXPECT_TRUE(framesFor("0004", "UED").isEmpty());
    EXPECT_TRUE(runLogSays("Yard", notReached));
}

// Which refusals end an upload, as the keywords' help pages say: a legacy clock's refusal of
// employees, level messages, departments or jobs ends it, so the clocks after it are not sent
// the file; its refusal of relay events or function keys does not.
TEST_F(CommandLineUploadTest, ALegacyRefusalEndsTheUploadOnlyForTheFilesThatSaySo) {
    struct Case {
        QString keyword;
        QString file;
        QByteArray line;
        QByteArray code;
        bool ends;
    };
    const QList<Case> cases = {
        {"UPLOADEMPLOYEES", "Employee.txt", "****.****,1001,Alice Smith", "UED", true},
        {"UPLOAD_LEVEL_MESSAGES", "LevelMessages.txt", "****.****,1,Hello", "ULM", true},
        {"UPLOAD_DEPARTMENTS", "Department.txt", "****.****,1,Sales", "UDC", true},
        {"UPLOADJOBCOSTING", "JobCosting.txt", "****.****,1,Cleaning", "UJC", true},
        {"SETRELAYS", "Relay.txt", "****.****,0800,0111110,1,M,5", "SRE", false},
        {"UPLOADFUNCTIONKEYS", "Functionkeys.txt", "****.****,1,IN", "UFK", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.keyword.toStdString());
        // Only the first request of the command is refused: the first clock's. ("NACK" would
        // be a partial acceptance of level messages.)
        const QByteArray scenario =
            R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}], ")" + test.code +
            R"(": [{"payload": "ERR"}, {"payload": "ACK"}]}})";
        sim.stop();
        ASSERT_TRUE(sim.start(scenario)) << sim.errorText().toStdString();
        site.clocks = {kl::test::tcpClock("1", "Gate", sim.port()),
                       kl::test::tcpClock("4", "Yard", sim.port())};
        folder.writeFile("Data/" + test.file, test.line + "\r\n");
        EXPECT_EQ(run(test.keyword), CommandFailed);
        EXPECT_EQ(clockMessages().value("Gate").last(), "FAILED!");
        EXPECT_EQ(framesFor("0004", test.code).isEmpty(), test.ends);
        EXPECT_EQ(clockMessages().value("Yard").last(), test.ends ? "FAILED!" : "Success");
    }
}

// An R7-series clock's refusal fails that clock only: the clocks after it are still sent the
// file.
TEST_F(CommandLineUploadTest, AnR7ClocksRefusalLeavesTheClocksAfterItSent) {
    startClocks();
    site.clocks[2].enabled = false;
    addR7AndFaceClocks({{"POST /API/Employees", QJsonObject{{"status", 400}}}});
    folder.writeFile("Data/Employee.txt", "****.****,1001,Alice Smith\r\n");
    EXPECT_EQ(run("UPLOADEMPLOYEES"), CommandFailed);

    const QMap<QString, QStringList> messages = clockMessages();
    EXPECT_EQ(messages.value("Dock").last(), "FAILED!");
    EXPECT_EQ(messages.value("Lobby").last(), "Success");
    EXPECT_EQ(facePersonIds(), QStringList{"1001"});
}

// The data folder is shared (a folder everyone may write in): a link there must not make the
// program send a file of the user's that it leads to.
TEST_F(CommandLineUploadTest, ALinkAtTheEmployeeFileIsRefusedAndNothingIsSent) {
    ASSERT_TRUE(startSim());
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath("Data")).constData(), 0777), 0);
    const QString employees = folder.filePath("Data/Employee.txt");
    folder.writeFile("Private.csv", "****.****,9999,Private Person\r\n");
    ASSERT_TRUE(QFile::link(folder.filePath("Private.csv"), employees));

    EXPECT_EQ(run("UPLOADEMPLOYEES"), CommandFailed);
    EXPECT_TRUE(framesFor("0001", "UED").isEmpty());
    const QStringList refused = dataLines("ERROR.TXT").filter("Refused " + employees);
    ASSERT_FALSE(refused.isEmpty()) << dataLines("ERROR.TXT").join('\n').toStdString();
    EXPECT_TRUE(refused.first().contains("symbolic link"));
}

// Another user's plain file there is what another program wrote for the clocks: it is sent,
// with a word on whose it was.
TEST_F(CommandLineUploadTest, AnotherUsersEmployeeFileIsSentAndNamedWithItsOwner) {
    ASSERT_TRUE(startSim());
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath("Data")).constData(), 0777), 0);
    const QString employees = folder.filePath("Data/Employee.txt");
    folder.writeFile("Data/Employee.txt", "****.****,1001,Alice Smith\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(employees).constData(), 12345, 12345), 0);

    EXPECT_EQ(run("UPLOADEMPLOYEES"), Done);
    EXPECT_EQ(framesFor("0001", "UED").size(), 1);
    EXPECT_TRUE(
        dataLines("ERROR.TXT")
            .contains(employees +
                      " belongs to another user, uid 12345: its lines were read as that user "
                      "wrote them"))
        << dataLines("ERROR.TXT").join('\n').toStdString();
}

// Templates reach a clock only from the user's own files: one planted by another user, or a
// link to a private file, is refused and named, and the clock is sent nothing of it.
TEST_F(CommandLineUploadTest, OnlyTheUsersOwnTemplatesAreSentToTheClock) {
    ASSERT_TRUE(startSim());
    ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath("Data")).constData(), 0777), 0);
    folder.writeFile("Data/Employee.txt", "****.****,1001,Alice Smith\r\n"
                                          "****.****,1002,Bob Jones\r\n"
                                          "****.****,1003,Carol White\r\n");
    folder.writeFile("Data/BioImages/1001_0.tem", QByteArray(348, char(0x11)));
    folder.writeFile("Data/BioImages/1002_0.tem", QByteArray(348, char(0x22)));
    const QString planted = folder.filePath("Data/BioImages/1002_0.tem");
    ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 12345, 12345), 0);
    folder.writeFile("Private.bin", QByteArray(348, char(0x33)));
    const QString linked = folder.filePath("Data/BioImages/1003_0.tem");
    ASSERT_TRUE(QFile::link(folder.filePath("Private.bin"), linked));

    EXPECT_EQ(run("UPLOAD_BIO_IMAGES"), CommandFailed)
        << dataLines("CMD_STATUS.TXT").join('\n').toStdString();

    const QStringList sent = framesFor("0001", "UFD");
    ASSERT_EQ(sent.size(), 1) << sent.join('\n').toStdString();
    EXPECT_TRUE(sent.first().startsWith("1001:")) << sent.first().toStdString();
    EXPECT_TRUE(sent.first().contains(QString(696, '1')));
    const QStringList errors = dataLines("ERROR.TXT");
    EXPECT_EQ(errors.filter("Refused " + planted + ": it belongs to another user").size(), 1)
        << errors.join('\n').toStdString();
    EXPECT_EQ(errors.filter("Refused " + linked + ": it is a symbolic link").size(), 1)
        << errors.join('\n').toStdString();
}

// Nothing for the clock is no failure: a clock whose poll names no template format, with only
// ANSI378 templates stored, no template files and no employees each have nothing to send,
// which the run says, carried out. A reply that is no answer to the poll fails and says what
// came, with no request's Success before the command's FAILED!.
TEST_F(CommandLineUploadTest, NothingToSendIsCarriedOutAndNoPollAnswerIsNot) {
    const struct {
        const char* name;
        const char* poll;
        QByteArray employees;
        bool templateFile;
        int exit;
        QString said;
    } cases[] = {
        {"a plain-template clock", "ACK", "****.****,1001,Alice Smith\r\n", true, Done,
         "Nothing to send: the clock named no template format when polled, and no employee of "
         "it has a template without one"},
        {"no template files", "ACK", "****.****,1001,Alice Smith\r\n", false, Done,
         "Nothing to send: there are no biometric template files"},
        {"no employees", "ACK", "", true, Done, "Nothing to send: Employee.txt holds no employees"},
        {"a poll answered ZZZ", "ZZZ", "****.****,1001,Alice Smith\r\n", true, CommandFailed,
         "the clock answered the poll with \"ZZZ\": no acknowledgement and no template format"},
        {"a poll answered with nothing", "", "****.****,1001,Alice Smith\r\n", true, CommandFailed,
         "the clock answered the poll with nothing: no acknowledgement and no template format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.stop();
        site.clocks.clear();
        ASSERT_TRUE(
            startSim(QByteArray(R"({"replies": {"HYG": [{"payload": ")") + c.poll + R"("}]}})"));
        folder.writeFile("Data/ERROR.TXT", {});
        folder.writeFile("Data/CMD_STATUS.TXT", {});
        folder.writeFile("Data/Employee.txt", c.employees);
        QDir(folder.filePath("Data/BioImages")).removeRecursively();
        if (c.templateFile)
            folder.writeFile("Data/BioImages/1001_0_ANSI378.tem", QByteArray(348, char(0x11)));
        EXPECT_EQ(run("UPLOAD_BIO_IMAGES"), c.exit)
            << dataLines("CMD_STATUS.TXT").join('\n').toStdString();
        EXPECT_TRUE(framesFor("0001", "UFD").isEmpty());
        const QStringList messages = clockMessages().value("Clock 1");
        EXPECT_TRUE(runLogSays("Clock 1", c.said))
            << dataLines("ERROR.TXT").join('\n').toStdString();
        if (c.exit == Done) {
            EXPECT_EQ(messages.last(), "Success") << messages.join('\n').toStdString();
            // The result file's fields hold no comma.
            EXPECT_TRUE(messages.contains(QString(c.said).replace(',', ';')))
                << messages.join('\n').toStdString();
            EXPECT_FALSE(messages.contains("FAILED!")) << messages.join('\n').toStdString();
        } else {
            EXPECT_EQ(messages.last(), "FAILED!");
            EXPECT_FALSE(messages.contains("Success")) << messages.join('\n').toStdString();
        }
    }
}

} // namespace
