// Downloads from the command line on clocks of every family, each on its simulator: one event,
// one verdict and one reason in every family that downloads.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>

#include "comms/command_line_exit.h"
#include "mixed_family_site.h"
#include "support/test_run_session.h"

namespace {

using kl::comms::CommandLineExit::CommandFailed;
using kl::comms::CommandLineExit::Done;
using kl::model::DeviceFamily;

// One event, one verdict and one reason in every family that downloads: each clock below holds
// two clockings, and the run meets the event named.
class DownloadOutcomeTest : public kl::test::MixedFamilySite {
protected:
    void startDownloadingClocks() {
        const QByteArray legacy = R"({"site": "0001", "clock": "0001", "clockings":
            ["0001.0001,I,1000,02/03/2026,08:00:00,,,,,,",
             "0001.0001,I,1001,02/03/2026,08:01:00,,,,,,"]})";
        ASSERT_TRUE(sim.start(legacy)) << sim.errorText().toStdString();
        const QString zkAddress = kl::test::freshLoopbackAddress();
        ASSERT_TRUE(zk.start(R"({"clocks": [{"paceMs": 0, "generatedRecords": 2,
                                             "time": "2022-03-05 08:00:00"}]})",
                             zkAddress, 4370))
            << zk.errorText().toStdString();
        QJsonArray clockings;
        for (const char* id : {"c1", "c2"})
            clockings.append(QJsonObject{{"ID", id},
                                         {"Direction", "I"},
                                         {"CardID", "1234"},
                                         {"DateTime", "2022-03-05T14:07:09"}});
        ASSERT_TRUE(r7.start(QJsonObject{{"user", ""}, {"password", ""}, {"clockings", clockings}}))
            << r7.failure().toStdString();
        ASSERT_TRUE(face.start(QJsonObject{{"password", ""}, {"generate", 2}}))
            << face.failure().toStdString();
        kl::test::TestClock door = kl::test::tcpClock("2", "Door", 4370);
        door.ipAddress = zkAddress;
        door.family = DeviceFamily::ZkTeco;
        kl::test::TestClock dock = kl::test::tcpClock("5", "Dock", r7.port());
        dock.family = DeviceFamily::R7;
        kl::test::TestClock lobby = kl::test::tcpClock("6", "Lobby", face.clockPort());
        lobby.ipAddress = face.address();
        lobby.family = DeviceFamily::FaceTerminal;
        site.clocks = {kl::test::tcpClock("1", "Gate", sim.port()), door, dock, lobby};
    }

    // A legacy clock "Gate" holding `clockings`, downloaded into three payroll files: the data
    // folder's, a CSV file in Second and one of `thirdFormat` in Third.
    void startThreePayrollFiles(const QString& thirdFormat, const QStringList& clockings) {
        const QJsonObject scenario{{"site", "0001"},
                                   {"clock", "0001"},
                                   {"clockings", QJsonArray::fromStringList(clockings)}};
        ASSERT_TRUE(sim.start(QJsonDocument(scenario).toJson())) << sim.errorText().toStdString();
        site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
        QDir().mkpath(folder.filePath("Second"));
        QDir().mkpath(folder.filePath("Third"));
        site.moreData << "TransFileFormat1=CSV"
                      << "ClockImportExportDir1=" + folder.filePath("Second")
                      << "TransFileFormat2=" + thirdFormat
                      << "ClockImportExportDir2=" + folder.filePath("Third");
    }

    // The reason ERROR.TXT gives for the clock `name`, after the words `opening`.
    QString runLogReason(const QString& name, const QString& opening = " not carried out: ") const {
        for (const QString& line : dataLines("ERROR.TXT")) {
            if (line.contains(" " + name + " at ") && line.contains(opening))
                return line.section(opening, 1);
        }
        return {};
    }

    const QStringList downloaders{"Gate", "Door", "Dock", "Lobby"};
};

// A download that kept a clocking out of the payroll file names the count and the file in the
// clock's result lines and in ERROR.TXT, and ends with the exit code that makes cron mail it.
TEST_F(DownloadOutcomeTest, AClockingKeptOutOfThePayrollFileIsSaidWithItsOwnExitCode) {
    QJsonArray clockings;
    for (const char* card : {"1001", "40\"7"})
        clockings.append(QJsonObject{{"ID", QString("c") + card},
                                     {"Direction", "I"},
                                     {"CardID", card},
                                     {"DateTime", "2022-03-05T14:07:09"}});
    ASSERT_TRUE(r7.start(QJsonObject{{"user", ""}, {"password", ""}, {"clockings", clockings}}))
        << r7.failure().toStdString();
    kl::test::TestClock dock = kl::test::tcpClock("5", "Dock", r7.port());
    dock.family = DeviceFamily::R7;
    site.clocks = {dock};

    EXPECT_EQ(run("RTVWITHCLEAR"), kl::comms::CommandLineExit::ClockingsKeptAside);
    const QString keptAside =
        "1 clocking kept out of the payroll file in Rejected_Transactions.txt";
    EXPECT_TRUE(clockMessages().value("Dock").contains(keptAside))
        << clockMessages().value("Dock").join('|').toStdString();
    EXPECT_EQ(clockMessages().value("Dock").last(), "Success");
    EXPECT_TRUE(runLogSays("Dock", keptAside + ": " +
                                       folder.filePath("Data/Rejected_Transactions.txt") +
                                       " holds each with its reason"))
        << dataLines("ERROR.TXT").join('|').toStdString();
    EXPECT_EQ(dataLines("Rejected_Transactions.txt").size(), 1);
}

// Three payroll files of which one refuses every line (PayGlobal adds ten years to a year before
// 2005, and 2014 has no 29 February): the clock's result lines say the clockings were saved, as
// the other two files hold them, and name the file that refused them with its count. The run
// still ends with the code that says clockings were kept out: that file lacks them.
TEST_F(DownloadOutcomeTest, ClockingsOnePayrollFileRefusesAreSavedAndThatFileIsNamed) {
    ASSERT_NO_FATAL_FAILURE(
        startThreePayrollFiles("PayGlobal", {"0001.0001,I,1000,29/02/2004,08:00:00,,,,,,",
                                             "0001.0001,I,1001,29/02/2004,08:01:00,,,,,,",
                                             "0001.0001,O,1000,29/02/2004,17:00:00,,,,,,"}));
    EXPECT_EQ(run("RTVWITHCLEAR"), kl::comms::CommandLineExit::ClockingsKeptAside);

    const QStringList said = clockMessages().value("Gate");
    EXPECT_EQ(
        said.mid(said.size() - 3),
        QStringList({"3 clockings kept out of " + folder.filePath("Third/MasterClockFile.txt") +
                         " in Rejected_Transactions.txt (the other payroll files hold them)",
                     "3 clockings saved", "Success"}))
        << said.join('|').toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 3);
    EXPECT_EQ(folder.readFile("Second/Transactions.csv").count("1001"), 1)
        << folder.readFile("Second/Transactions.csv").toStdString();
    EXPECT_EQ(folder.readFile("Third/MasterClockFile.txt"), "");
}

// A clock whose clocking bears a date no calendar has (a bad real-time clock, a stamp typed
// wrong): no payroll file can hold it, so every one keeps it aside with its reason, the others
// are saved, the clock is cleared of them all, and the next run has nothing left to trip on.
TEST_F(DownloadOutcomeTest, AClockingOfNoSuchDateIsKeptAsideAndTheClockCleared) {
    const QString noSuchDate = "0001.0001,I,1001,29/02/2023,08:01:00,,,,,,";
    ASSERT_NO_FATAL_FAILURE(startThreePayrollFiles(
        "PayGlobal", {"0001.0001,I,1000,02/03/2026,08:00:00,,,,,,", noSuchDate,
                      "0001.0001,O,1000,02/03/2026,17:00:00,,,,,,"}));
    EXPECT_EQ(run("RTVWITHCLEAR"), kl::comms::CommandLineExit::ClockingsKeptAside)
        << dataLines("ERROR.TXT").join('\n').toStdString();

    const QStringList said = clockMessages().value("Gate");
    EXPECT_TRUE(said.contains("1 clocking kept out of the payroll file in "
                              "Rejected_Transactions.txt"))
        << said.join('|').toStdString();
    EXPECT_EQ(said.mid(said.size() - 2), QStringList({"2 clockings saved", "Success"}))
        << said.join('|').toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
    EXPECT_EQ(folder.readFile("Second/Transactions.csv").count("\r\n"), 2);
    EXPECT_EQ(folder.readFile("Third/MasterClockFile.txt"),
              "0001.0001   00000001000 2026-03-02T08:00:00\r\n"
              "0001.0001   00000001000 2026-03-02T17:00:00\r\n");
    const QStringList rejected = dataLines("Rejected_Transactions.txt");
    EXPECT_EQ(rejected.filter(" - no valid date - " + noSuchDate).size(), 3)
        << rejected.join('\n').toStdString();
    EXPECT_EQ(framesFor("0001", "ETP").size(), 1);

    // The clock was cleared: the next run finds nothing and keeps nothing more aside.
    EXPECT_EQ(run("RTVWITHCLEAR"), Done) << dataLines("ERROR.TXT").join('\n').toStdString();
    EXPECT_EQ(dataLines("Transactions.txt").size(), 2);
    EXPECT_EQ(dataLines("Rejected_Transactions.txt"), rejected);
}

// Three payroll files of which one, a RITEQ file, refuses a clocking without a job code, and a
// line that no payroll file takes: the run's summary in the window counts each, in its own words,
// as the command line's exit code does, never a bare "Done".
TEST_F(DownloadOutcomeTest, TheRunsSummaryCountsWhatEachPayrollFileRefused) {
    ASSERT_NO_FATAL_FAILURE(
        startThreePayrollFiles("RITEQ", {"0001.0001,I,1000,02/03/2026,08:00:00,,J1,,,,",
                                         "0001.0001,I,1001,02/03/2026,08:01:00,,,,,,",
                                         "0001.0001,I,1002,02/03/2026,08:02:00,,,,,,,,,,,,,,"}));
    EXPECT_EQ(run("RTVWITHCLEAR"), kl::comms::CommandLineExit::ClockingsKeptAside);

    const QStringList riteq = QDir(folder.filePath("Third")).entryList({"Riteq*.txt"});
    ASSERT_EQ(riteq.size(), 1);
    EXPECT_EQ(comms->engine().progress().display().Label,
              "Done, 1 clocking kept out of the payroll file in Rejected_Transactions.txt; "
              "1 clocking kept out of " +
                  folder.filePath("Third/" + riteq[0]) +
                  " in Rejected_Transactions.txt (the other payroll files hold them)");
    EXPECT_EQ(dataLines("Rejected_Transactions.txt").size(), 2)
        << dataLines("Rejected_Transactions.txt").join('\n').toStdString();
}

// The dated archive copy cannot be written (a plain file where its folder belongs): the export
// holds the clockings, but the command failed on its archive copy, and every family says so in
// the same words.
TEST_F(DownloadOutcomeTest, AFailedArchiveCopyFailsTheDownloadInEveryFamilyAlike) {
    startDownloadingClocks();
    QDir().mkpath(folder.filePath("Archive"));
    folder.writeFile("Archive/Primary", "not a folder");
    EXPECT_EQ(run("RTVWITHCLEAR"), CommandFailed);

    const QMap<QString, QStringList> messages = clockMessages();
    for (const QString& name : downloaders) {
        SCOPED_TRACE(name.toStdString());
        const QStringList said = messages.value(name);
        EXPECT_EQ(said.mid(said.size() - 2), QStringList({"2 clockings saved", "FAILED!"}))
            << said.join('|').toStdString();
        EXPECT_TRUE(runLogReason(name, " carried out, but failed: ")
                        .contains(QRegularExpression("^the payroll files hold the downloaded "
                                                     "clockings and the clock is cleared of them, "
                                                     "but their archive copy failed: Cannot create "
                                                     "the folder [^:]*/Archive/Primary: File "
                                                     "exists: [^:]*/Archive/Primary lacks the 2 "
                                                     "line\\(s\\) the save held for it, which wait "
                                                     "in [^:]*/SaveInProgress-archive-copies\\."
                                                     "waiting until a later save adds them once "
                                                     "the folder takes writes again; the payroll "
                                                     "files hold their clockings$")))
            << dataLines("ERROR.TXT").join('\n').toStdString();
    }
    EXPECT_EQ(dataLines("Transactions.txt").size(), 8);
}

// The same clocks downloaded cleanly: every family says what it saved, and Success.
TEST_F(DownloadOutcomeTest, EveryFamilySaysWhatItsDownloadSaved) {
    startDownloadingClocks();
    EXPECT_EQ(run("RTVWITHCLEAR"), Done) << dataLines("ERROR.TXT").join('\n').toStdString();
    const QMap<QString, QStringList> messages = clockMessages();
    for (const QString& name : downloaders) {
        const QStringList said = messages.value(name);
        EXPECT_EQ(said.mid(said.size() - 2), QStringList({"2 clockings saved", "Success"}))
            << name.toStdString() << ": " << said.join('|').toStdString();
    }
    // Every result line has the header's six fields.
    for (const QString& line : dataLines("CMD_STATUS.TXT"))
        EXPECT_EQ(line.count(','), 5) << line.toStdString();
}

// STOP during each family's download: every family says "Stopped", and the command failed.
TEST_F(DownloadOutcomeTest, StopEndsEveryFamilysDownloadWithTheSameWords) {
    startDownloadingClocks();
    writeSite();
    ASSERT_TRUE(load());
    for (const QString& name : downloaders) {
        SCOPED_TRACE(name.toStdString());
        const auto clock = std::find_if(app.ClockTable.begin(), app.ClockTable.end(),
                                        [&](const auto& c) { return c.ClockName == name; });
        ASSERT_NE(clock, app.ClockTable.end());
        const qint16 index = qint16(clock - app.ClockTable.begin());
        app.flags.UnattendedMode = false;
        app.run.CurrentClockIndex = index;
        // STOP already asked when the download starts: nothing is taken from the clock.
        app.flags.StopRequested = true;
        const kl::model::CommandOutcome outcome =
            kl::test::sendToBranch(app, comms->families().branchOf(clock->DeviceFamily), index,
                                   kl::model::Command::DownloadWithClear);
        app.flags.StopRequested = false;
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.reason, "Stopped");
    }
}

} // namespace
