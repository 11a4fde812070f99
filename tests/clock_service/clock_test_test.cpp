/*
 * Runs the clock test script on clock 1.2 of the R7 fixture and checks the requests sent, the run
 * fields filled in, the dialogs asked and the report text built. Commands go through the R7 branch
 * to the simulator unless a test replaces runCommand with scripted outcomes. ClockTestTools
 * carries the hooks the script calls: ping, the relay pause, runCommand and askText, plus the
 * extraSteps switches. Queued dialog answers are used in the order the script asks, so each test
 * queues them to match its path.
 */
#include "clock_service/clock_test.h"
#include "comms/clock_dispatch.h"
#include "comms/program_clocking_store.h"
#include "devices/r7/r7_family_branch.h"
#include "support/r7_program_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/test_run_session.h"

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;
namespace Command = model::Command;

// The clock test of clock 1.2 of the R7 fixture, pinged by a probe that always answers and
// without the pause after each relay pulse.
class ClockTestScript : public R7ProgramTest {
protected:
    ClockTestScript() {
        app.ClockTable[0].ConnectionType = "N";
        // The report's TimeZone line is built from this record as "(OffsetText) ZoneName".
        model::TimeZoneRecord zone;
        zone.ZoneName = "Brisbane";
        zone.OffsetText = "GMT+10:00";
        zone.UtcOffsetMinutes = 600;
        app.TimeZoneTable.push_back(zone);
        tools.ping = [](const QString&) {
            return true;
        };
        tools.relayPause = std::chrono::milliseconds(0);
        // Sends each command through the R7 branch to the simulator and wraps the result with
        // keptOutcome on app.run.
        tools.runCommand = [this](qint16 index, model::CommandCode command) {
            return comms::keptOutcome(app.run, kl::test::sendToBranch(app, branch, index, command));
        };
    }

    // The asset model reaches the script as part of the clock argument; for an R7 it appears in
    // the Model request's body.
    bool runTest(const QString& assetModel = "R7-PROX") {
        return clock_service::blnInitTestTimeClock(app, tools, {app.ClockTable[0], 0, assetModel},
                                                   report);
    }

    // Method and path of each request, in the order the simulator journaled them.
    QStringList clockRequests() const {
        QStringList requests;
        for (const R7Request& request : sim->journal())
            requests << request.method + ' ' + request.path;
        return requests;
    }

    clock_service::ClockTestTools tools;
    ScriptedDialogs dialogs;
    comms::ProgramClockingStore clockings{app};
    devices::r7::R7FamilyBranch branch{familyServices.services(), facts(), clockings};
    QString report;
};

// The answers are used in order, OK then Yes. An R7 clock has its model set and only relay 1
// tested, and its relay channel setting stays "2".
TEST_F(ClockTestScript, AnR7ClockGetsItsModelAndOneRelayOnly) {
    startClock({{"version", QJsonObject{{"Serial", "R7SN1"},
                                        {"MAC", "AA-BB-CC-DD-EE-FF"},
                                        {"Firmware", "2.1"},
                                        {"Dealer", "Acme"}}}});
    app.settings.RemoteRelayChannel = "2";
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    EXPECT_TRUE(runTest()) << report.toStdString();

    EXPECT_EQ(clockRequests().join(", ").toStdString(),
              "POST /API/Time, GET /API/Version, POST /API/Model, GET /API/Config?, "
              "POST /API/ActivateRelay");
    EXPECT_TRUE(sim->journal()[2].body.contains("R7-PROX"));
    EXPECT_EQ(app.run.TestClientName, "Acme");
    EXPECT_EQ(app.run.TestSerialNumber, "R7SN1");
    EXPECT_EQ(app.run.TestFirmwareVersion, "2.1");
    EXPECT_EQ(app.run.TestMacAddress, "AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(app.settings.RemoteRelayChannel, "2");
    EXPECT_TRUE(report.contains("TimeZone: (GMT+10:00) Brisbane\r\n"));
    EXPECT_TRUE(report.contains("Check Time and Date:  ....Passed\r\n"
                                "Set Model type:  ....Passed\r\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Test Relay 1:  ....Passed\r\n\r\n"));
    EXPECT_FALSE(report.contains("Test Relay 2"));
    EXPECT_TRUE(report.endsWith("....Passed.... \r\n"));
}

// One failure is one failure line: the steps after it that need a pass are skipped, and the
// relay question is not asked.
TEST_F(ClockTestScript, AFailedStepEndsTheCommandSteps) {
    // Status 500 on the version request fails the second step, so the model, config and relay
    // requests never go out.
    startClock({{"faults", QJsonObject{{"GET /API/Version", QJsonObject{{"status", 500}}}}}});
    EXPECT_FALSE(runTest());

    EXPECT_EQ(clockRequests().join(", ").toStdString(), "POST /API/Time, GET /API/Version");
    EXPECT_TRUE(report.contains("Check Time and Date: ....***FAILED***! Suggest checking clock "
                                "version is up to date.\r\n\r\n"
                                " ------------------ Test Result ------------------\r\n"
                                "....***FAILED***!\r\n"))
        << report.toStdString();
    EXPECT_TRUE(dialogs.asked().empty());
}

// A legacy clock pulses both relays, each on its own channel, and the channel goes back to
// what it was, also when the first pulse fails; a custom card number is reported.
TEST_F(ClockTestScript, ALegacyClockPulsesTwoRelaysAndRestoresTheChannel) {
    app.ClockTable[0].DeviceFamily = model::DeviceFamily::Legacy;
    // Runs once where the first pulse is accepted and once where it is refused.
    for (const bool firstPulseWorks : {true, false}) {
        QStringList pulses;
        // Records the channel setting at each pulse, showing the script sets "1", then "2", before
        // each pulse. When the first pulse is refused the second is never sent.
        tools.runCommand = [&](qint16, model::CommandCode command) {
            const bool pulse = command == Command::ActivateRemoteRelay;
            if (pulse)
                pulses << app.settings.RemoteRelayChannel;
            model::CommandOutcome outcome;
            outcome.carriedOut = true;
            outcome.accepted = !pulse || firstPulseWorks;
            return outcome;
        };
        tools.askText = [](const QString&, const QString& title) {
            return title == "Employee ID?" ? std::optional<QString>("4711") : std::nullopt;
        };
        app.settings.RemoteRelayChannel = "0";
        dialogs.queueAnswer(MsgBoxAnswer::Cancel);
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        report.clear();
        EXPECT_EQ(runTest(), firstPulseWorks);

        EXPECT_EQ(pulses, firstPulseWorks ? QStringList({"1", "2"}) : QStringList({"1"}));
        EXPECT_EQ(app.settings.RemoteRelayChannel, "0");
        EXPECT_TRUE(report.contains("Custom Employee ID: 4711\r\nClocking Testing: Read "
                                    "Extended Settings: \r\n"))
            << report.toStdString();
    }
}

// The QA tester's ID, where the build asks for it, heads the report; without one the test
// ends after the header and sends nothing.
TEST_F(ClockTestScript, AQaTesterBuildAsksForTheTestersId) {
    // Every command returns a default outcome, and askText answers nothing, so the run stops after
    // the header lines.
    tools.extraSteps.askQaTesterId = true;
    QStringList sent;
    tools.runCommand = [&](qint16, model::CommandCode command) {
        sent << QString::number(command);
        return model::CommandOutcome();
    };
    tools.askText = [](const QString&, const QString&) {
        return std::optional<QString>();
    };
    EXPECT_FALSE(runTest());
    EXPECT_EQ(report, " ------------------ Test Details ------------------\r\n"
                      "Test Date:Fri  Sep 20 2024 09:00:00\r\n");
    EXPECT_TRUE(sent.isEmpty());

    // Now only this prompt and title get an answer, and the tester ID line follows the header's
    // date line.
    tools.askText = [](const QString& prompt, const QString& title) {
        return prompt == "Please enter QA Tester ID" && title == "QA ID?"
                   ? std::optional<QString>("Q7")
                   : std::nullopt;
    };
    report.clear();
    runTest();
    EXPECT_TRUE(report.contains("09:00:00\r\nQA TEster ID: Q7\r\n\r\n")) << report.toStdString();
}

// A passed face terminal may have its employees cleared; a clearing that fails fails the test.
TEST_F(ClockTestScript, APassedFaceTerminalMayHaveItsEmployeesCleared) {
    // The clearing is sent as ResetDevice, and its outcome alone decides the result once the other
    // steps pass.
    app.ClockTable[0].DeviceFamily = model::DeviceFamily::FaceTerminal;
    tools.extraSteps.offerClearingFaceTerminal = true;
    for (const bool clearingWorks : {true, false}) {
        tools.runCommand = [&](qint16, model::CommandCode command) {
            model::CommandOutcome outcome;
            outcome.carriedOut = true;
            outcome.accepted = command != Command::ResetDevice || clearingWorks;
            return outcome;
        };
        dialogs.queueAnswer(MsgBoxAnswer::Ok);
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        report.clear();
        EXPECT_EQ(runTest(), clearingWorks);
        EXPECT_EQ(dialogs.asked().back().text, "Success! Do you want to clear employee data?");
        EXPECT_TRUE(report.endsWith(clearingWorks
                                        ? "....Passed.... \r\nClearing employee datatbase: "
                                          "....Passed.... \r\n"
                                        : "....Passed.... \r\nClearing employee datatbase: "
                                          "....***FAILED***!\r\n"))
            << report.toStdString();
    }
}

// "-Not set-" matches in any case. It blocks only when the cloud backoffice is enabled, and then
// one OK box explains why.
TEST_F(ClockTestScript, TheAssetRegistryNeedsAnAssetModel) {
    EXPECT_TRUE(clock_service::clockTestMayStart(app, "-Not set-"));
    app.ExtDbSettings.CloudBackofficeEnabled = true;
    EXPECT_TRUE(clock_service::clockTestMayStart(app, "R9"));
    EXPECT_TRUE(dialogs.asked().empty());
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    EXPECT_FALSE(clock_service::clockTestMayStart(app, "-NOT SET-"));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Backoffice | Asset Registry");
    EXPECT_EQ(dialogs.asked()[0].text,
              "Backoffice requires an 'Asset model' selected before starting test!");
}

} // namespace
} // namespace kl::test
