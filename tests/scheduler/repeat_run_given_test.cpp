// What each clock is given by the repeat schedule: every clock gets a change once, whether it
// was disabled or not there yet when the change came, across starts of the program, and a file
// that cannot be sent is said once per change of it.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "../devices/face_terminal/face_terminal_sim.h"
#include "devices/face_terminal/face_employee_sync.h"
#include "scheduler/repeat_run_fixture.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

const QByteArray PeriodicFinished = "*****Finished Repeated Command Sequence";
const QByteArray ContinuousStarted = "*****Starting Continous Command Sequence";

QByteArray employeeLines(int count) {
    QByteArray lines;
    for (int card = 1; card <= count; ++card)
        lines += "****.****," + QByteArray::number(card) + ",Employee " + QByteArray::number(card) +
                 "\r\n";
    return lines;
}

class RepeatRunGivenTest : public RepeatRunTest {
protected:
    // Writes the data file `name` with its modification time `secondsAgo` seconds back.
    void writeDataFile(const QString& name, const QByteArray& bytes, int secondsAgo) {
        folder.writeFile("Data/" + name, bytes);
        QFile file(folder.filePath("Data/" + name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                     QFileDevice::FileModificationTime));
    }
    // Writes the site's clocks into KVDClock.ini as the settings window saves them, leaving the
    // rest of the file as the program left it.
    void saveClocks() {
        const auto clocksSection = [](const QByteArray& ini) {
            const qsizetype start = ini.indexOf("[CLOCKS]");
            const qsizetype next = ini.indexOf("\r\n[", start);
            return ini.mid(start, next < 0 ? -1 : next + 2 - start);
        };
        QByteArray ini = folder.readFile("KVDClock.ini");
        ini.replace(clocksSection(ini), clocksSection(site.kvdClockIni()));
        folder.writeFile("KVDClock.ini", ini);
    }
    // The settings window enables the third clock and adds a fourth on the simulator, and the
    // dashboard reads them.
    void enableThirdAndAddFourth() {
        site.clocks[2].enabled = true;
        site.clocks << tcpClock("4", "Clock 4", sim.port());
        saveClocks();
        dashboard->mselItemOut_psubSelCallback({}, false, 0, {}, {});
    }
    bool waitForContinuousRuns(qsizetype count) {
        return waitGenerously([&] { return auditLog().count(ContinuousStarted) >= count; });
    }
};

// User 25's new template goes out while clock 3 is disabled; then clock 3 is enabled and clock 4
// added: each of them is given it on the next run, and the others are not given it again.
TEST_F(RepeatRunGivenTest, TemplatesReachAClockEnabledOrAddedAfterTheChange) {
    LegacyClockSim disabledAtFirst;
    ASSERT_TRUE(disabledAtFirst.start(R"({"templateFormat": "ANSI378"})"))
        << disabledAtFirst.errorText().toStdString();
    folder.writeFile("Data/Employee.txt", "****.****,25,Ann Lee\r\n");
    folder.writeFile("Data/BioImages/25_0_ANSI378.tem", QByteArray(64, '\x5a'));
    ASSERT_TRUE(start({"RepeatOptions=25", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True",
                       "LastModifiedBiometrics=01/03/2022 10:00:00",
                       "LastUploadedBiometrics=28/02/2022 10:00:00"},
                      R"({"templateFormat": "ANSI378"})", 2,
                      {tcpClock("3", "Clock 3", disabledAtFirst.port(), false)}));
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 1));
    EXPECT_EQ(framesByClock("UFD"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}}));
    EXPECT_TRUE(framesByClock("UFD", disabledAtFirst).isEmpty());
    // Clock 3 has not got the templates, so the stamps do not say every clock has.
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("LastUploadedBiometrics=28/02/2022"));

    enableThirdAndAddFourth();
    const QMap<QByteArray, int> eachOnce{{"0001", 1}, {"0002", 1}, {"0004", 1}};
    const QMap<QByteArray, int> thirdOnce{{"0003", 1}};
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 2));
    EXPECT_EQ(framesByClock("UFD"), eachOnce);
    EXPECT_EQ(framesByClock("UFD", disabledAtFirst), thirdOnce);
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("LastUploadedBiometrics=01/03/2022"));
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 3));
    EXPECT_EQ(framesByClock("UFD"), eachOnce);
    EXPECT_EQ(framesByClock("UFD", disabledAtFirst), thirdOnce);
}

// Employee.txt changes while clock 3 is disabled; then clock 3 is enabled and clock 4 added: each
// of them is given it on the next run, and the others are not given it again.
TEST_F(RepeatRunGivenTest, EmployeeFileReachesAClockEnabledOrAddedAfterTheChange) {
    LegacyClockSim disabledAtFirst;
    ASSERT_TRUE(disabledAtFirst.start({})) << disabledAtFirst.errorText().toStdString();
    folder.writeFile("Data/Employee.txt", "****.****,30,Ann Lee\r\n");
    ASSERT_TRUE(start({"RepeatOptions=10", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True"}, {}, 2,
                      {tcpClock("3", "Clock 3", disabledAtFirst.port(), false)}));
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 1));
    EXPECT_EQ(framesByClock("UED"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}}));
    EXPECT_TRUE(framesByClock("UED", disabledAtFirst).isEmpty());

    enableThirdAndAddFourth();
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 2));
    EXPECT_EQ(framesByClock("UED"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}, {"0004", 1}}));
    EXPECT_EQ(framesByClock("UED", disabledAtFirst), (QMap<QByteArray, int>{{"0003", 1}}));
}

// The program is started again between two runs, Employee.txt unchanged: the clocks that took
// it are not sent it again.
TEST_F(RepeatRunGivenTest, UnchangedEmployeeFileIsNotSentAgainAfterAStart) {
    folder.writeFile("Data/Employee.txt", "****.****,30,Ann Lee\r\n");
    ASSERT_TRUE(start({"RepeatOptions=10", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True"}));
    const QMap<QByteArray, int> eachOnce{{"0001", 1}, {"0002", 1}};
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 1));
    ASSERT_EQ(framesByClock("UED"), eachOnce);

    startScheduleAgain();
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 2));
    EXPECT_EQ(framesByClock("UED"), eachOnce);
}

// A continuous list sends a 5,001-line Employee.txt that no clock can take every few seconds:
// its failure is said once, and once more when a new version of the file comes.
TEST_F(RepeatRunGivenTest, FileThatCannotBeSentIsSaidOncePerChange) {
    writeDataFile("Employee.txt", employeeLines(5001), 100);
    ASSERT_TRUE(
        start({"RepeatContinuousCommands=10", "RepeatContMin=0", "UpdateEmployeeTxtEnabled=True"},
              R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}]}})", 1));
    const QByteArray notSent = "Clock # 1.1 - Employee.txt not sent: Subscript out of range";
    ASSERT_TRUE(waitGenerously([&] { return auditLog().contains(notSent); }));
    ASSERT_TRUE(waitForContinuousRuns(auditLog().count(ContinuousStarted) + 4));
    EXPECT_EQ(auditLog().count(notSent), 1);
    EXPECT_EQ(auditLog().count("Repeat Employee.txt update requested"), 1);

    writeDataFile("Employee.txt", employeeLines(5002), 50);
    ASSERT_TRUE(waitGenerously([&] { return auditLog().count(notSent) >= 2; }));
    ASSERT_TRUE(waitForContinuousRuns(auditLog().count(ContinuousStarted) + 4));
    EXPECT_EQ(auditLog().count(notSent), 2);
}

// A face terminal first in the table is given 1,100 people on a continuous list beside a legacy
// clock: the legacy clock is served before the terminal has them all, and each person goes to
// the terminal once.
TEST_F(RepeatRunGivenTest, LongFaceUploadLetsTheOtherClockBeServedBetweenItsParts) {
    LegacyClockSim gate;
    ASSERT_TRUE(
        gate.start(R"({"replies": {"VER": [{"payload": "FWV:001.001.070~VDT:20240115"}]}})"))
        << gate.errorText().toStdString();
    FaceTerminalSim face;
    ASSERT_TRUE(face.start(QJsonObject{{"password", ""}, {"persons", QJsonArray{}}}))
        << face.failure().toStdString();
    TestClock lobby = tcpClock("1", "Lobby", face.clockPort());
    lobby.ipAddress = face.address();
    lobby.family = model::DeviceFamily::FaceTerminal;
    const int people = 1100;
    folder.writeFile("Data/Employee.txt", employeeLines(people));
    ASSERT_TRUE(
        start({"RepeatContinuousCommands=10", "RepeatContMin=0", "UpdateEmployeeTxtEnabled=True"},
              {}, 0, {lobby, tcpClock("2", "Gate", gate.port())}));
    const QByteArray complete = "Clock # 1.1 - Upload Complete";
    ASSERT_TRUE(waitGenerously([&] { return auditLog().contains(complete); }));

    EXPECT_EQ(framesByClock("UED", gate), (QMap<QByteArray, int>{{"0002", 1}}));
    const QByteArray log = auditLog();
    const qsizetype gateServed = log.indexOf("Clock # 1.2");
    EXPECT_GE(gateServed, 0);
    EXPECT_LT(gateServed, log.indexOf(complete));
    QStringList created;
    for (const FaceRequest& request : face.journal())
        if (request.path.startsWith("/person/create"))
            created << request.nested.value("person").toObject().value("id").toString();
    EXPECT_EQ(created.size(), people);
    EXPECT_EQ(QSet<QString>(created.begin(), created.end()).size(), people);
}

} // namespace
} // namespace kl::test
