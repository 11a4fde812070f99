#include "scheduler/repeat_run_fixture.h"
#include "support/socat_pty_pair.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

const QByteArray PeriodicFinished = "*****Finished Repeated Command Sequence";
const QByteArray ReadableVersion = R"({"payload": "FWV:001.001.070~VDT:20240115"})";

QByteArray employeeLines(int count) {
    QByteArray lines;
    for (int card = 1; card <= count; ++card)
        lines += "****.****," + QByteArray::number(card) + ",Employee " + QByteArray::number(card) +
                 "\r\n";
    return lines;
}

// An all-clocks Employee.txt that clock 1.1 cannot be sent, and clock 1.2, on a simulator of its
// own, holding three clockings.
struct UnsendableFile {
    const char* name;
    QByteArray employees;
    QByteArray version;
    QString reason;
};

void PrintTo(const UnsendableFile& file, std::ostream* out) {
    *out << file.name;
}

class UnsendableFileTest : public RepeatRunTest,
                           public ::testing::WithParamInterface<UnsendableFile> {};

// Nobody waits at the window for the schedule: no box stops it, the file's failure is said on
// the clock's line and in the alarm list, and the other clock's clockings come down.
TEST_P(UnsendableFileTest, IsSaidPerClockAndTheDownloadBesideItHappens) {
    const UnsendableFile& file = GetParam();
    LegacyClockSim holding;
    ASSERT_TRUE(holding.start(R"({"replies": {"VER": [)" + ReadableVersion + R"(]},
        "clockings": ["0001.0002,I,1001,02/03/2022,08:00:00,,,,,,",
                      "0001.0002,O,1001,02/03/2022,17:00:00,,,,,,",
                      "0001.0002,I,1002,03/03/2022,08:00:00,,,,,,"]})"))
        << holding.errorText().toStdString();
    folder.writeFile("Data/Employee.txt", file.employees);
    ASSERT_TRUE(start({"RepeatOptions=10,7", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True",
                       "EmailNotificationMethod=0"},
                      R"({"replies": {"VER": [)" + file.version + "]}}", 1,
                      {tcpClock("2", "Clock 2", holding.port())}));
    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 1));

    EXPECT_TRUE(dialogs.asked().empty()) << boxTitles().join(", ").toStdString();
    const QString line = "Clock # 1.1 - Employee.txt not sent: " + file.reason;
    EXPECT_TRUE(QString::fromLatin1(auditLog()).contains(line)) << auditLog().toStdString();
    EXPECT_TRUE(app.run.RunErrorList.contains(file.reason)) << app.run.RunErrorList.toStdString();
    EXPECT_EQ(framesByClock("ETP", holding), (QMap<QByteArray, int>{{"0002", 1}}));
    EXPECT_EQ(dataLines("Transactions.txt").size(), 3) << data("Transactions.txt").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    RepeatRun, UnsendableFileTest,
    ::testing::Values(
        UnsendableFile{"UnreadableVersion", employeeLines(1),
                       R"({"payload": "FWV:7.10~VDT:20240115"})",
                       "Type mismatch: the clock's firmware version \"7.10\" does not read as "
                       "NNN.NNN.NNN"},
        UnsendableFile{"MoreLinesThanAPayloadTakes", employeeLines(5001), ReadableVersion,
                       "Subscript out of range: more than 5000 payload lines"}),
    [](const ::testing::TestParamInfo<UnsendableFile>& info) { return info.param.name; });

// List 25 over three legacy clocks, the third silent during the first run: every clock is given
// user 25's new template once, the silent one on the next run, and only then do the stamps
// say that every clock has it.
TEST_F(RepeatRunTest, NewTemplateReachesEveryClockOnceAndASilentOneOnTheNextRun) {
    LegacyClockSim silentAtFirst;
    ASSERT_TRUE(silentAtFirst.start(
        R"({"templateFormat": "ANSI378", "replies": {"HYG": [{"silent": true, "times": 3}, {}]}})"))
        << silentAtFirst.errorText().toStdString();
    TestClock third = tcpClock("3", "Clock 3", silentAtFirst.port());
    third.timeoutSeconds = 0;
    folder.writeFile("Data/Employee.txt", "****.****,25,Ann Lee\r\n");
    folder.writeFile("Data/BioImages/25_0_ANSI378.tem", QByteArray(64, '\x5a'));
    ASSERT_TRUE(start({"RepeatOptions=25", "RepeatMin=1", "UpdateEmployeeTxtEnabled=True",
                       "LastModifiedBiometrics=01/03/2022 10:00:00",
                       "LastUploadedBiometrics=28/02/2022 10:00:00"},
                      R"({"templateFormat": "ANSI378"})", 2, {third}));
    const QMap<QByteArray, int> firstTwo{{"0001", 1}, {"0002", 1}};

    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 1));
    EXPECT_EQ(framesByClock("UFD"), firstTwo);
    EXPECT_TRUE(framesByClock("UFD", silentAtFirst).isEmpty());
    EXPECT_TRUE(folder.readFile("KVDClock.ini").contains("LastUploadedBiometrics=28/02/2022"));

    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 2));
    EXPECT_EQ(framesByClock("UFD"), firstTwo);
    EXPECT_EQ(framesByClock("UFD", silentAtFirst), (QMap<QByteArray, int>{{"0003", 1}}));
    const QByteArray settings = folder.readFile("KVDClock.ini");
    EXPECT_TRUE(settings.contains("LastUploadedBiometrics=01/03/2022 10:00:00"));
    EXPECT_FALSE(settings.contains("0001.0001=")) << settings.toStdString();
}

// Continuous runs of list 10 with the third clock silent for its first two runs: the unchanged
// Employee.txt is not sent again to the clocks that took it, and reaches the third clock once it
// answers.
TEST_F(RepeatRunTest, UnchangedEmployeeFileGoesOnlyToTheClockThatWasSilent) {
    LegacyClockSim silentAtFirst;
    ASSERT_TRUE(silentAtFirst.start(R"({"replies": {"VER": [{"silent": true, "times": 6}, )" +
                                    ReadableVersion + "]}}"))
        << silentAtFirst.errorText().toStdString();
    TestClock third = tcpClock("3", "Clock 3", silentAtFirst.port());
    third.timeoutSeconds = 0;
    folder.writeFile("Data/Employee.txt", "****.****,30,Ann Lee\r\n");
    ASSERT_TRUE(
        start({"RepeatContinuousCommands=10", "RepeatContMin=0", "UpdateEmployeeTxtEnabled=True"},
              R"({"replies": {"VER": [)" + ReadableVersion + "]}}", 2, {third}));
    const QByteArray started = "*****Starting Continous Command Sequence";

    ASSERT_TRUE(waitGenerously([&] { return !framesByClock("UED", silentAtFirst).isEmpty(); }));
    const qsizetype runs = auditLog().count(started);
    ASSERT_TRUE(waitGenerously([&] { return auditLog().count(started) >= runs + 2; }));
    EXPECT_EQ(framesByClock("UED"), (QMap<QByteArray, int>{{"0001", 1}, {"0002", 1}}));
    EXPECT_EQ(framesByClock("UED", silentAtFirst), (QMap<QByteArray, int>{{"0003", 1}}));
    EXPECT_EQ(framesByClock("VER", silentAtFirst), (QMap<QByteArray, int>{{"0003", 7}}));
}

// A serial clock whose port was never set is refused with the reason, and nothing is opened:
// not the device that port 1 leads to.
TEST_F(RepeatRunTest, SerialClockWithoutAPortIsRefusedAndNothingIsOpened) {
    SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    LegacyClockSim onTheLine;
    SimLinks tty;
    tty.tcp = false;
    tty.ttyPath = pair.firstPath();
    ASSERT_TRUE(onTheLine.start({}, tty)) << onTheLine.errorText().toStdString();
    transport.SerialDevices.Overrides[1] = pair.secondPath();
    TestClock unset = serialClock("1", "Front door");
    unset.commPort = "NA";
    ASSERT_TRUE(start({"RepeatOptions=13", "RepeatMin=1"}, {}, 0, {unset}));

    clock.advance(61s);
    ASSERT_TRUE(waitForFinishedRuns(PeriodicFinished, 1));
    EXPECT_TRUE(
        app.messageLog.text().contains("Clock # 1.1 - > no serial port is set for this clock"))
        << app.messageLog.text().toStdString();
    EXPECT_TRUE(onTheLine.frames().isEmpty());
    EXPECT_TRUE(dialogs.asked().empty()) << boxTitles().join(", ").toStdString();
}

} // namespace
} // namespace kl::test
