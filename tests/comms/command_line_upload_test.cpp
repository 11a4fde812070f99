// Upload keywords from the command line on clocks of three families: a legacy clock (the
// legacy clock simulator), a ZKTeco VF-series clock (the VF-series simulator) and a cloud
// clock. Every enabled clock has its result lines, whatever became of the upload on it.
#include <gtest/gtest.h>

#include <QMap>

#include "../devices/zk/vf_series_sim.h"
#include "comms/command_line_exit.h"
#include "support/dashboard_fixture.h"

namespace {

using kl::comms::CommandLineExit::CommandFailed;
using kl::comms::CommandLineExit::Done;
using kl::model::DeviceFamily;

class CommandLineUploadTest : public kl::test::DashboardFixture {
protected:
    // A legacy clock 1.1 "Gate" and a second legacy clock 1.4 "Yard" on the simulator, a
    // VF-series clock 1.2 "Door" and a cloud clock 1.3 "Cloud".
    void startClocks(const QByteArray& legacyScenario = {}) {
        ASSERT_TRUE(sim.start(legacyScenario)) << sim.errorText().toStdString();
        const QString zkAddress = kl::test::freshLoopbackAddress();
        ASSERT_TRUE(zk.start({}, zkAddress, 4370)) << zk.errorText().toStdString();
        kl::test::TestClock door = kl::test::tcpClock("2", "Door", 4370);
        door.ipAddress = zkAddress;
        door.family = DeviceFamily::ZkTeco;
        kl::test::TestClock cloud = kl::test::tcpClock("3", "Cloud", 0);
        cloud.family = DeviceFamily::Cloud;
        site.clocks = {kl::test::tcpClock("1", "Gate", sim.port()), door, cloud,
                       kl::test::tcpClock("4", "Yard", sim.port())};
    }

    int run(const QString& keyword) {
        writeSite();
        if (!load()) {
            ADD_FAILURE() << "the dashboard did not load";
            return -1;
        }
        return dashboard->runCommandLine(keyword);
    }

    // Each clock's result-line messages, by clock name.
    QMap<QString, QStringList> clockMessages() const {
        QMap<QString, QStringList> messages;
        for (const QString& line : dataLines("CMD_STATUS.TXT").mid(1)) {
            const QString name = line.section(',', 3, 3);
            if (!name.isEmpty())
                messages[name] << line.section(',', 5);
        }
        return messages;
    }

    QStringList framesFor(const QByteArray& clock, const QByteArray& code) const {
        QStringList data;
        for (const kl::test::SimFrame& frame : sim.frames()) {
            if (frame.clock == clock && frame.code == code)
                data << QString::fromLatin1(frame.data);
        }
        return data;
    }

    kl::test::VfSeriesSim zk;
};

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
    const QStringList errors = dataLines("ERROR.TXT");
    EXPECT_TRUE(errors.contains(
        "Clock # 1.2 - Skipped: ZKTeco VF-Series clocks do not take Upload Employees"));
}

// A clock no line of the file is meant for has nothing to do, which is no failure.
TEST_F(CommandLineUploadTest, AClockWithoutLinesInTheFileSaysItHadNothingToSend) {
    startClocks();
    folder.writeFile("Data/Employee.txt", "0001.0001,1001,Alice Smith\r\n");
    EXPECT_EQ(run("UPLOADEMPLOYEES"), Done);

    const QMap<QString, QStringList> messages = clockMessages();
    EXPECT_EQ(messages.value("Gate").last(), "Success");
    const QString nothing = "Nothing to send: Employee.txt holds no lines for this clock";
    for (const char* name : {"Door", "Cloud", "Yard"})
        EXPECT_EQ(messages.value(name), QStringList({nothing})) << name;
    EXPECT_TRUE(framesFor("0004", "UED").isEmpty());
    EXPECT_TRUE(dataLines("ERROR.TXT").contains("Clock # 1.4 - " + nothing));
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
    EXPECT_TRUE(dataLines("ERROR.TXT").contains("Clock # 1.4 - " + notReached));
}

} // namespace
