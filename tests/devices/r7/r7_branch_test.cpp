#include <QJsonDocument>

#include "devices/r7/r7_family_branch.h"
#include "devices/r7/r7_fixture.h"
#include "model/command_code.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

class R7BranchTest : public R7Test {
protected:
    // Runs `command` as the per-clock dispatch does, its result-file lines kept in `results`,
    // and returns the clock's message line (the command's last progress line).
    QString send(model::CommandCode command) {
        FakeRunSession& made = session(command);
        made.reporter().setUnattended(services.flags.UnattendedMode);
        outcome = branch.sendCommand(*made);
        EXPECT_TRUE(outcome.ranToEnd);
        results += made.reporter().resultLines;
        return made.reporter().progressLines.value(made.reporter().progressLines.size() - 1);
    }

    QStringList results;
    devices::r7::R7FamilyBranch branch{services.services(), facts(), clockings};
    model::CommandOutcome outcome;
};

TEST_F(R7BranchTest, LinesAndFlagsOfEachOutcome) {
    startClock({{"poll", QJsonObject{{"numberOfClockings", 0}}},
                {"version", QJsonObject{{"Firmware", "2.1"}, {"Dealer", "Acme"}}},
                {"faults", QJsonObject{{"GET /API/Config", QJsonObject{{"drop", true}}}}}});
    struct Case {
        model::CommandCode command;
        QString line;
        bool lastResultOk;
        qint16 commandSucceeded;
    };
    const QList<Case> cases{
        {Command::Poll, "Clock # 1.2 - Poll Request []", true, 0},
        {Command::GetVersion, "Clock # 1.2 - MODEL= FWV=2.1 BuildDate= CLIENT=Acme", true, 1},
        {Command::ReadSettings, "Clock # 1.2 - > the connection was closed before an answer came",
         false, 0},
        {Command::DownloadWithClear, "Clock # 1.2 - Download Complete, 0 clockings saved", true, 1},
        {Command::SoftReset, "Clock # 1.2 - Soft reset in progress", true, 1},
        {Command::RemoveAdministrators, "Clock # 1.2 - ", true, 1},
        {Command::WriteSettings,
         "Clock # 1.2 - Skipped command not supported on Tempovant R7-Series", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QString line = send(c.command);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(outcome.carriedOut, c.lastResultOk);
        EXPECT_EQ(outcome.accepted, c.commandSucceeded == 1);
    }
}

// A clock that answers bytes that are no HTTP answer at once is no clock that timed out: its
// answer is said as a damaged reply, in the words the other families use.
TEST_F(R7BranchTest, AGarbageAnswerIsADamagedReply) {
    startClock(
        {{"faults", QJsonObject{{"GET /API/Poll", QJsonObject{{"garbage", "\x13garbage\r\n"}}}}}});
    const QString line = send(Command::Poll);
    EXPECT_TRUE(line.startsWith("Clock # 1.2 - > a damaged reply (")) << line.toStdString();
    EXPECT_TRUE(outcome.reason.startsWith("a damaged reply (")) << outcome.reason.toStdString();
    EXPECT_FALSE(outcome.carriedOut);
}

TEST_F(R7BranchTest, RelayEventsFromRelayTxtReplaceTheSchedule) {
    ASSERT_NO_FATAL_FAILURE(startClock());
    EXPECT_EQ(send(Command::SetRelayEvents),
              "Clock # 1.2 - > Relay.txt could not be read: nothing sent");
    EXPECT_TRUE(sim->journal().isEmpty()) << "without its list the clock keeps its schedule";
    uploadFile("Relay.txt", {"****.****,0830,0111110,1,M,5", "****.****,1700,0111110,1,L,1"});
    EXPECT_EQ(send(Command::SetRelayEvents), "Clock # 1.2 - Upload Relay Events OK");
    ASSERT_EQ(sim->journal().size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(sim->journal()[1].body)["RelayEvents"][1]["TimeLocal"],
              "17:00:00");
}

// Each command reads the clock's record from its session; the firmware release a version read
// finds goes back to the clock table, where the firmware update's later notification picks the
// checksum form by it. A failed read leaves no firmware; any other command keeps the record's.
TEST_F(R7BranchTest, TheFirmwareReadByGetVersionStaysForTheNextCommand) {
    firmwareCrc = {"20/09/2024 09:00:00", "application.bin", 1234, "0x1A2B", "0x6699"};
    startClock({{"version", QJsonObject{{"Firmware", "0.0.4.2"}}}});
    send(Command::GetVersion);
    EXPECT_EQ(services.data.keptFirmware[0], "0.0.4.2");
    clock.FirmwareVersion = services.data.keptFirmware[0];
    send(Command::FirmwareUpload);
    EXPECT_EQ(services.data.keptFirmware[0], "0.0.4.2");
    ASSERT_EQ(sim->journal().size(), 2);
    EXPECT_TRUE(sim->journal()[1].body.contains("\"FileCRC\":\"0x6699\""))
        << sim->journal()[1].body.toStdString();
    clock.RemotePort = "1";
    send(Command::GetVersion);
    EXPECT_EQ(services.data.keptFirmware[0], "");
}

// The refusal of the login also says where to put the login right, whichever command met it.
TEST_F(R7BranchTest, ARefusalIsShownAsSuchNotAsATimeOut) {
    startClock({{"password", "other"}});
    for (const model::CommandCode command : {Command::GetVersion, Command::DownloadWithClear}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(command), "Clock # 1.2 - > Forbidden, credentials mismatch: check the web "
                                 "user name and password in Time Clock Settings");
        EXPECT_FALSE(outcome.carriedOut);
    }
}

// Nothing listens on the clock's port: the reason is the refusal, not a time-out.
TEST_F(R7BranchTest, ARefusedConnectionIsSaidAsSuch) {
    clock.RemotePort = "1";
    const struct {
        model::CommandCode command;
        std::string reason;
    } cases[] = {
        {Command::GetVersion, "Connection refused"},
        {Command::DownloadWithClear,
         "The clock did not say how many clockings it holds: Connection refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(send(c.command).toStdString(), "Clock # 1.2 - > " + c.reason);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.reason.toStdString(), c.reason);
    }
}

TEST_F(R7BranchTest, UnattendedResultLinesHoldNoCommaOrLineBreakOfTheClock) {
    startClock(
        {{"version", QJsonObject{{"Firmware", "2,1"}, {"BuildDate", "x\r\ny"}, {"Dealer", "Acme"}}},
         {"config", QJsonObject{{"Serial", "A1"}}}});
    services.flags.UnattendedMode = true;
    send(Command::GetVersion);
    send(Command::ReadSettings);
    EXPECT_EQ(results.mid(2, 1), QStringList{"Version:FWV=21~CMP=xy~CLIENT=Acme"});
    EXPECT_EQ(results.last(), "SerialNumber:A1");
    EXPECT_EQ(results[3], "Read TimeClock Settings");
    EXPECT_EQ(results[4], "Processing...");
}

TEST_F(R7BranchTest, RelayCommandSendsSecondsOnlyOnTheClocksOwnChannels) {
    startClock();
    services.settings.RemoteRelayChannel = "1";
    const QList<QPair<QString, qint64>> periods{{"03", 3}, {"2.5", 2}, {"3.5", 4}};
    for (const auto& [period, seconds] : periods) {
        services.settings.RemoteRelayPeriodInMin = period;
        EXPECT_EQ(send(Command::ActivateRemoteRelay), "Clock # 1.2 - Activated remote relay OK");
        const QJsonObject body = QJsonDocument::fromJson(sim->journal().last().body).object();
        EXPECT_EQ(body["DurationSeconds"].toInteger(), seconds) << period.toStdString();
    }
    services.settings.RemoteRelayChannel = "2";
    const qsizetype before = sim->journal().size();
    EXPECT_EQ(send(Command::ActivateRemoteRelay),
              "Clock # 1.2 - Skipped command not supported on Tempovant R7-Series");
    EXPECT_EQ(sim->journal().size(), before);
}

TEST_F(R7BranchTest, ProfileCommandsNameTheCurrentEmployee) {
    startClock(
        {{"employees", QJsonArray{QJsonObject{{"CardID", "77"}, {"RegisteredFingers", 1}}}}});
    services.data.transferProfile.CardId = "77";
    EXPECT_EQ(send(Command::RequestTemplateAvailable), "Clock # 1.2 - User#77 profile request");
    EXPECT_EQ(outcome.learned.templateAvailable, 1);
    EXPECT_EQ(send(Command::DeleteTemplate), "Clock # 1.2 - User#77 profile deleted");
    EXPECT_EQ(send(Command::TemplateNotValid), "Clock # 1.2 - User#77 profile acknowledged");
    EXPECT_EQ(sim->journal().last().path, "/API/UserNotRequired?CardID=77");
    inputs.templateUserId = 78;
    EXPECT_EQ(send(Command::TemplateNotAvailable), "Clock # 1.2 - User#78 profile not available");
    EXPECT_EQ(sim->journal().last().path, "/API/UserNotAvailable?CardID=78");
}

// A command that fails after the clock told it something keeps what it learned: the template of
// a profile whose file could not be saved, the count of a profile the clock does not hold, the
// kind of template an upload with no stored profile was about.
TEST_F(R7BranchTest, WhatACommandLearnedBeforeItFailedIsInItsOutcome) {
    startClock(
        {{"employees", QJsonArray{QJsonObject{{"CardID", "77"}, {"RegisteredFingers", 1}}}}});
    services.data.refuseProfileFiles = true;
    inputs.templateUserId = 79;
    const struct {
        model::CommandCode command;
        QString card;
        std::optional<QString> templateType;
        std::optional<qint16> templateCount;
        std::optional<qint16> templateAvailable;
    } cases[] = {
        {Command::DownloadTemplates, "77", "ANSI378+", std::nullopt, 1},
        {Command::TemplateInformation, "78", std::nullopt, 0, std::nullopt},
        {Command::UploadTemplate, "77", "ANSI378+", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        services.data.transferProfile.CardId = c.card;
        send(c.command);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_EQ(outcome.learned.templateType, c.templateType);
        EXPECT_EQ(outcome.learned.templateCount, c.templateCount);
        EXPECT_EQ(outcome.learned.templateAvailable, c.templateAvailable);
    }
}

} // namespace
} // namespace kl::test
