#include "comms/comms_fixture.h"

#include "command_run/family_branch.h"
#include "comms/clock_dispatch.h"
#include "model/device_family.h"
#include "platform/clock.h"

namespace kl::test {
namespace {

using model::DeviceFamily::Cloud;

class Dispatch : public CommsFixture {
protected:
    bool dispatch(qint16 clockIndex, model::CommandCode command) {
        app.flags.CommsBusy = true;
        app.run.CurrentCommand = command;
        return engine.blnSendCommandsToClock(clockIndex, command);
    }
    // A download carried out with `counts`.
    static model::CommandOutcome downloaded(const model::ClockingCounts& counts) {
        model::CommandOutcome outcome;
        outcome.carriedOut = true;
        outcome.accepted = true;
        outcome.download = model::DownloadVerdict{.carriedOut = true, .counts = counts};
        return outcome;
    }
    // A download, unattended, from a clock whose branch answers it with `outcome`.
    bool downloadAnswering(const model::CommandOutcome& outcome) {
        struct Answering final : command_run::FamilyBranch {
            explicit Answering(model::CommandOutcome given) : outcome(std::move(given)) {}
            model::CommandOutcome sendCommand(command_run::RunSession&) override { return outcome; }
            const model::CommandOutcome outcome;
        };
        families.add(model::DeviceFamily::ZkTeco, std::make_unique<Answering>(outcome));
        addClock("1", "1", "Front").DeviceFamily = model::DeviceFamily::ZkTeco;
        app.settings.ClockImportExportDir[0] = folder.filePath("Data");
        app.flags.UnattendedMode = true;
        app.run.ClocksNotCarriedOut.clear();
        app.run.ClockingsKeptAside = 0;
        return dispatch(0, 7);
    }
    void addCloudClock() {
        model::ClockRecord clock;
        clock.Enabled = true;
        clock.SiteNumber = "1";
        clock.ClockNumber = "1";
        clock.DeviceFamily = Cloud;
        app.ClockTable.push_back(clock);
    }
};

// A download that kept clockings out of the payroll file says how many and where: in the
// clock's result lines, in the run log and at the run's end.
TEST_F(Dispatch, ClockingsKeptAsideAreSaidWhereThePersonLooks) {
    // A download that saved 3 clockings to the payroll file and kept 2 aside.
    EXPECT_TRUE(downloadAnswering(downloaded({.saved = 3, .keptAside = 2})));

    const QString keptAside =
        "2 clockings kept out of the payroll file in Rejected_Transactions.txt";
    EXPECT_EQ(resultMessages(), QStringList({keptAside, "3 clockings saved", "Success"}));
    EXPECT_TRUE(resultFiles.calls.contains("run log: Clock # 1.1 - " + keptAside + ": " +
                                           folder.filePath("Data/Rejected_Transactions.txt") +
                                           " holds each with its reason"))
        << resultFiles.calls.join('|').toStdString();
    EXPECT_EQ(app.run.ClockingsKeptAside, 2);
    EXPECT_EQ(comms::runDoneText(app.run), "Done, " + keptAside);
}

// Clockings a download left on the device, which the family said in words of its own, are
// counted apart from those kept out of the payroll file and not said again; the clock's reply
// text is kept as such, no payload for the next clock.
TEST_F(Dispatch, WhatACommandLearnedIsKeptForTheRun) {
    app.run.CurrentPayload = "the run's payload";
    model::CommandOutcome outcome = downloaded({.saved = 3, .leftOnDevice = 2});
    outcome.learned.replyText = "the clock's reply";
    EXPECT_TRUE(downloadAnswering(outcome));

    EXPECT_EQ(resultMessages(), QStringList({"3 clockings saved", "Success"}));
    EXPECT_EQ(app.run.ClockingsKeptAside, 0);
    EXPECT_EQ(app.run.ClockingsLeftOnDevice, 2);
    EXPECT_EQ(app.run.CurrentPayload, "the run's payload");
    EXPECT_EQ(app.run.ClockReplyText, "the clock's reply");
}

// A download that did its work but whose archive copy failed is no clock that did not carry the
// command out: it fails, and the run's end names it apart, in the download's words.
TEST_F(Dispatch, ADownloadWhoseArchiveCopyAloneFailedIsNamedApart) {
    const QString why = "the payroll files hold the downloaded clockings, but their archive copy "
                        "failed: Cannot write /a/T.txt: No space left on device";
    model::CommandOutcome outcome;
    outcome.reason = why;
    outcome.download = model::DownloadVerdict{
        .doneButOwnFilesFailed = true, .reason = why, .counts = model::ClockingCounts{.saved = 2}};
    EXPECT_TRUE(downloadAnswering(outcome));

    EXPECT_EQ(resultMessages(), QStringList({"2 clockings saved", "FAILED!"}));
    EXPECT_EQ(comms::runDoneText(app.run), "Done, 1 clock carried out but failed: 1.1: " + why);
}

// The run's end names each clock that did not carry the command out, with its reason, in the
// singular for one, and the clockings that did not reach every payroll file, each kind in its
// own words: kept out of all of them, refused by one, left on a clock.
TEST(RunDoneText, NamesEachClockNotCarriedOutAndEachClockingKeptOut) {
    model::CommsRunState run;
    EXPECT_EQ(comms::runDoneText(run), "Done");
    run.ClocksNotCarriedOut = {"1.2: Timed Out"};
    EXPECT_EQ(comms::runDoneText(run), "Done, 1 clock not carried out: 1.2: Timed Out");
    run.ClocksNotCarriedOut << "1.3: Connection refused";
    run.ClockingsKeptAside = 1;
    EXPECT_EQ(comms::runDoneText(run),
              "Done, 2 clocks not carried out: 1.2: Timed Out; 1.3: Connection refused; 1 "
              "clocking kept out of the payroll file in Rejected_Transactions.txt");
    run = {};
    run.PayrollFileRefusals = {{"/data/Riteq.txt", 2}};
    run.ClockingsLeftOnDevice = 1;
    EXPECT_EQ(comms::runDoneText(run),
              "Done, 2 clockings kept out of /data/Riteq.txt in Rejected_Transactions.txt (the "
              "other payroll files hold them); 1 clocking left on the clock or terminal: remove "
              "them there (Rejected_Transactions.txt holds them)");
}

// Records a download leaves on a clock stop its payroll until someone removes them: the alarm
// list hears of them once, however many downloads meet them; a download without clear ends
// nothing, one that saved and cleared ends the fault, and the fault met again is said again.
TEST_F(Dispatch, WhatStopsAClocksPayrollIsListedOnceUntilADownloadSavesAndClears) {
    struct Answering final : command_run::FamilyBranch {
        model::CommandOutcome sendCommand(command_run::RunSession&) override { return outcome; }
        model::CommandOutcome outcome;
    };
    auto branch = std::make_unique<Answering>();
    Answering& answering = *branch;
    families.add(model::DeviceFamily::ZkTeco, std::move(branch));
    addClock("1", "1", "Front").DeviceFamily = model::DeviceFamily::ZkTeco;
    app.settings.ClockImportExportDir[0] = folder.filePath("Data");
    model::PayrollFaults& faults = app.alarm.payrollFaults;
    const QStringList left{"Clock=1.1(Front) Command=Download Clockings -2 clockings left on the "
                           "clock or terminal: remove them there (Rejected_Transactions.txt holds "
                           "them)"};
    const auto downloadWith = [&](const model::ClockingCounts& counts, model::CommandCode command) {
        answering.outcome = downloaded(counts);
        dispatch(0, command);
    };

    downloadWith({.saved = 3, .leftOnDevice = 2}, model::Command::DownloadWithClear);
    downloadWith({.saved = 0, .leftOnDevice = 2}, model::Command::DownloadWithClear);
    EXPECT_EQ(faults.takeUnlisted(), left);
    downloadWith({.saved = 1}, model::Command::DownloadNoClear);
    downloadWith({.saved = 0, .leftOnDevice = 2}, model::Command::DownloadWithClear);
    EXPECT_EQ(faults.takeUnlisted(), QStringList());

    downloadWith({.saved = 1}, model::Command::DownloadWithClear);
    EXPECT_EQ(faults.takeUnlisted(), QStringList());
    downloadWith({.saved = 0, .leftOnDevice = 2}, model::Command::DownloadWithClear);
    EXPECT_EQ(faults.takeUnlisted(), left);
}

TEST_F(Dispatch, ClockNotTakingPartIsLeftAlone) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Disabled", false);
    addClock("1", "2", "Other");
    engine.selection().WhatClocksPosition = 1;
    engine.selection().ClockIndexList = QStringList{"", "1"};
    app.run.LastResultOk = true;
    app.flags.UnattendedMode = true;

    for (const qint16 clock : {0, 1}) {
        engine.selection().ClockIndexList[1] = clock == 0 ? "1" : "0";
        SCOPED_TRACE(clock);
        EXPECT_TRUE(dispatch(clock, 13));
        EXPECT_EQ(app.run.ExportClockIndex, clock);
    }
    EXPECT_TRUE(app.run.LastResultOk);
    EXPECT_TRUE(app.messageLog.text().isEmpty());
    EXPECT_TRUE(resultFiles.calls.isEmpty());
    EXPECT_FALSE(auditLog().contains("Command to Clock"));
    EXPECT_TRUE(sim.frames().isEmpty());
}

TEST_F(Dispatch, SelectorEntryWithoutClockIndexIsAReportedFailure) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front");
    engine.selection().WhatClocksPosition = 2;
    engine.selection().ClockIndexList = QStringList{"", "0"};
    EXPECT_FALSE(dispatch(0, 13));
    EXPECT_FALSE(dispatch(1, 13));
    EXPECT_EQ(auditLog().count("blnSendCommandsToClock()"), 2);
}

TEST_F(Dispatch, LegacyClockSkipsCloudCommands) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front");
    app.flags.UnattendedMode = true;
    EXPECT_TRUE(dispatch(0, 20));
    EXPECT_EQ(
        messageLines(),
        QStringList{"Tempovant VQ & R5-Series  - Skipped command (not applicable to this device)"});
    EXPECT_EQ(resultMessages(), QStringList{"Skipped: Tempovant VQ & R5-Series clocks do not take "
                                            "Download Employees from Cloud"});
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_TRUE(auditLog().contains("Command to Clock = "));
}

TEST_F(Dispatch, LegacyClockSkipsCommandsWithoutARequestCode) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front");
    EXPECT_TRUE(dispatch(0, 45));
    EXPECT_EQ(
        messageLines(),
        QStringList{"Tempovant VQ & R5-Series  - Skipped command (not applicable to this device)"});
    EXPECT_TRUE(sim.frames().isEmpty());
}

TEST_F(Dispatch, CommandOutsideTheCatalogueFailsOnALegacyClock) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front");
    app.flags.UnattendedMode = true;
    EXPECT_FALSE(dispatch(0, 80));
    EXPECT_TRUE(resultFiles.calls.isEmpty());
    EXPECT_TRUE(auditLog().contains("blnSendCommandsToClock()"));
}

TEST_F(Dispatch, FrameAddressesOfAllClocksAndOfTheSiteChange) {
    ASSERT_TRUE(startSim());
    addClock("*", "*", "Every clock");
    addClock("01", "2", "Padded");
    ASSERT_TRUE(dispatch(0, 13));
    ASSERT_TRUE(dispatch(1, 13));
    EXPECT_EQ(app.run.ClockLabel, "01.2");
    ASSERT_TRUE(dispatch(1, 36));
    ASSERT_TRUE(sim.waitForFrames(3));
    EXPECT_EQ(addressesSeen(), QStringList({"****.****", "0001.0002", "9999.9999"}));
    EXPECT_EQ(codesSeen(), QStringList({"STA", "STA", "CSC"}));
}

TEST_F(Dispatch, SiteNumberThatIsNotANumberFails) {
    ASSERT_TRUE(startSim());
    addClock("North", "1", "Front");
    EXPECT_FALSE(dispatch(0, 13));
    EXPECT_TRUE(sim.frames().isEmpty());
}

struct CloudCase {
    const char* name;
    bool integrationEnabled;
    model::CommandCode command;
    bool succeeds;
    QStringList lines;
    // The clock's result lines.
    QStringList results;
};

void PrintTo(const CloudCase& c, std::ostream* os) {
    *os << c.name;
}

class CloudClocks : public Dispatch, public ::testing::WithParamInterface<CloudCase> {};

TEST_P(CloudClocks, AreServedByTheCloudService) {
    const CloudCase& c = GetParam();
    app.ExtDbSettings.Enabled = c.integrationEnabled;
    app.flags.UnattendedMode = true;
    cloud.succeeds = c.succeeds;
    cloud.answer = "Subscription OK";
    addCloudClock();

    EXPECT_TRUE(dispatch(0, c.command));
    EXPECT_EQ(messageLines(), c.lines);
    EXPECT_EQ(resultMessages(), c.results);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CloudClocks,
    ::testing::Values(
        CloudCase{"CommandNotRequired",
                  true,
                  5,
                  true,
                  {"Tempovant Cloud API - Command not required"},
                  {"Skipped: Tempovant Cloud API clocks do not take Soft Reset"}},
        CloudCase{"IntegrationDisabled", false, 0, true, {}, {"FAILED!"}},
        CloudCase{
            "PollSucceeds", true, 0, true, {"Tempovant Cloud API - Subscription OK"}, {"Success"}},
        CloudCase{"DownloadFails",
                  true,
                  7,
                  false,
                  {"Tempovant Cloud API -  > Error Code401 Unauthorised. Check API Credentials"},
                  {"0 clockings saved", "FAILED!"}},
        CloudCase{"UploadFails",
                  true,
                  21,
                  false,
                  {"Tempovant Cloud API  -  > Error Code401 Unauthorised. Check API Credentials"},
                  {"FAILED!"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A cloud call that STOP ended fails saying so, not with the status of a request it abandoned.
TEST_F(Dispatch, ACloudCommandThatStopEndedFailsWithStopped) {
    app.ExtDbSettings.Enabled = true;
    app.flags.UnattendedMode = true;
    addCloudClock();
    app.flags.StopRequested = true;
    EXPECT_TRUE(dispatch(0, 24));
    EXPECT_EQ(messageLines(), QStringList({"Tempovant Cloud API  -  > Stopped"}));
    EXPECT_EQ(resultMessages(), QStringList({"0 clockings saved", "FAILED!"}));
}

// The watchdog counts each clock's silence from its last answer; a clock of any family that
// did answer is noted as answering now, a silent one is not.
TEST_F(Dispatch, ClockThatAnsweredRestartsItsWatchdogWhateverItsFamily) {
    app.ExtDbSettings.Enabled = true;
    app.settings.EmailWatchDogMinutes = 10;
    cloud.answer = "Subscription OK";
    addCloudClock();
    const QDateTime earlier = platform::Clock::nowUtc().addSecs(-300);
    for (const bool answers : {false, true}) {
        cloud.succeeds = answers;
        app.ClockTable[0].LastAnswerUtc = earlier;
        EXPECT_TRUE(dispatch(0, 0));
        EXPECT_EQ(app.ClockTable[0].LastAnswerUtc, answers ? platform::Clock::nowUtc() : earlier);
    }
}

// A service that answered, but refused the command, is noted as refusing, with why, and not as
// answering: the watchdog names it as refusing once its period has passed.
TEST_F(Dispatch, AServiceThatAnswersButRefusesIsNotedAsRefusing) {
    app.ExtDbSettings.Enabled = true;
    addCloudClock();
    cloud.answered = true;
    const QDateTime earlier = platform::Clock::nowUtc().addSecs(-300);
    app.ClockTable[0].LastAnswerUtc = earlier;
    EXPECT_TRUE(dispatch(0, 0));
    EXPECT_EQ(app.ClockTable[0].LastAnswerUtc, earlier);
    EXPECT_EQ(app.ClockTable[0].LastRefusalUtc, platform::Clock::nowUtc());
    EXPECT_TRUE(app.ClockTable[0].LastRefusal.contains("401"))
        << app.ClockTable[0].LastRefusal.toStdString();
}

TEST_F(Dispatch, AFaceTerminalIsServedByItsOwnBranch) {
    app.flags.UnattendedMode = true;
    model::ClockRecord clock;
    clock.Enabled = true;
    clock.SiteNumber = "1";
    clock.ClockNumber = "4";
    clock.DeviceFamily = model::DeviceFamily::FaceTerminal;
    // Nothing listens there: the terminal's address refuses the connection.
    clock.IPAddress = "127.0.0.1";
    clock.TimeoutSeconds = 1;
    app.ClockTable.push_back(clock);
    // A command that stops early still ends with its outcome in the result file.
    EXPECT_TRUE(dispatch(0, 52));
    EXPECT_EQ(resultMessages(), QStringList({"Set direction mode", "Processing...", "FAILED!"}));
    EXPECT_TRUE(app.messageLog.text().contains("Clock # 1.4 - > Connection refused"))
        << app.messageLog.text().toStdString();
}

TEST_F(Dispatch, TemplateUploadWithoutEmployeesSaysSo) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front");
    app.settings.ClockImportExportDir[0] = folder.path();
    folder.writeFile("Employee.txt", "");
    EXPECT_TRUE(dispatch(0, 25));
    EXPECT_EQ(messageLines(), QStringList{"Clock # 1.1 - No employees in file to send"});

    folder.writeFile("Employee.txt", "****.****,1001,Ann Smith\r\n");
    app.messageLog.clear();
    EXPECT_TRUE(dispatch(0, 25));
    EXPECT_EQ(messageLines(), QStringList{"Clock # 1.1 - No biometric images to send"});
    EXPECT_TRUE(sim.frames().isEmpty());
}

TEST_F(Dispatch, ReadSettingsInUnattendedModeAddsTheSerialNumberLine) {
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front");
    app.flags.UnattendedMode = true;
    app.run.CommandLineCommandName = "Read TimeClock Settings";
    handlers[9] = [](const legacy::commands::HandlerContext&, const legacy::link::ReplyInHand& in,
                     legacy::commands::DetailsDirection) {
        legacy::link::ReplyReading reading;
        reading.text = payloadOf(in.reply);
        // Text from the clock cannot add a field or a line to the result file.
        reading.learned.serialNumber = "SN1,23\r\n45";
        reading.endsExchange = true;
        return reading;
    };
    EXPECT_TRUE(dispatch(0, 9));
    EXPECT_EQ(resultMessages(), QStringList({"Read TimeClock Settings", "Processing...",
                                             "SerialNumber:SN12345", "Success"}));
}

// A poll's template answer is in its outcome, where the schedule reads it; a command on another
// clock carries none of it.
TEST_F(Dispatch, APollsTemplateAnswerIsInItsOutcome) {
    ASSERT_TRUE(startSim(R"({"replies": {"HYG": [{"payload": "DLC"}]}})"));
    addClock("1", "1", "Front");
    addClock("1", "2", "Back");
    handlers[0] = [](const legacy::commands::HandlerContext&, const legacy::link::ReplyInHand& in,
                     legacy::commands::DetailsDirection direction) {
        legacy::link::ReplyReading reading;
        if (direction == legacy::commands::DetailsDirection::In) {
            reading.text = payloadOf(in.reply);
            reading.learned.templateRequired = reading.text == "DLC";
        }
        return reading;
    };
    EXPECT_EQ(engine.subStartRepeatComms(0, 0).learned.templateRequired, true);
    EXPECT_EQ(engine.subStartRepeatComms(1, 13).learned.templateRequired, std::nullopt);
}

struct PayloadCase {
    const char* name;
    QDateTime at;
    bool hasDaylightSaving;
    model::CommandCode command;
    const char* data;
};

void PrintTo(const PayloadCase& c, std::ostream* os) {
    *os << c.name;
}

class LegacyPayloads : public Dispatch, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(LegacyPayloads, ReachTheClockAsTheProtocolWantsThem) {
    const PayloadCase& c = GetParam();
    platform::Clock::pin(c.at);
    ASSERT_TRUE(startSim());
    addClock("1", "1", "Front").TimeZoneIndex = 1;
    model::TimeZoneRecord zone;
    zone.HasDaylightSaving = c.hasDaylightSaving;
    zone.DstStart = "02-Oct-2022";
    zone.DstEnd = "02-Apr-2023";
    app.TimeZoneTable.push_back(zone);

    ASSERT_TRUE(dispatch(0, c.command));
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(sim.frames().constFirst().data, QByteArray(c.data));
}

INSTANTIATE_TEST_SUITE_P(Commands, LegacyPayloads,
                         ::testing::Values(PayloadCase{"DaylightSavingWithoutSeason",
                                                       QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2)),
                                                       false, 2, "05/03 01:00 01:00"},
                                           PayloadCase{"DaylightSavingBeforeTheStart",
                                                       QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2)),
                                                       true, 2, "02/10 02:00 03:00"},
                                           PayloadCase{"DaylightSavingAfterTheStart",
                                                       QDateTime(QDate(2022, 10, 20), QTime(9, 0)),
                                                       true, 2, "02/04 03:00 02:00"},
                                           PayloadCase{"SetTimeInTheLocalZone",
                                                       QDateTime(QDate(2022, 3, 5), QTime(8, 1, 2)),
                                                       false, 1, "08:01:02 05/03/2222"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kl::test
