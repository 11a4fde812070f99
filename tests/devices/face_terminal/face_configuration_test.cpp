/*
 * Tests that the face-terminal configuration setters and the branch commands built on them send
 * the expected requests to a simulated terminal, and that they report failures correctly. Each
 * test starts the simulator and calls a setter or runs a command. It then reads back the
 * simulator's journal of received requests, the audit log, the progress lines and the dialogs that
 * were asked. Faults are scripted per "POST path", either as a status or as a body. Resetting
 * `sim` removes the terminal altogether, so a later call meets a refused connection.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "devices/face_terminal/face_callbacks.h"
#include "devices/face_terminal/face_configuration.h"
#include "devices/face_terminal/face_family_branch.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "model/command_code.h"
#include "support/scripted_dialogs.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;
namespace Command = model::Command;

// Lists the paths in the order the six callback setters are called below, so the journal index and
// this index match; the defaults command test reuses it to refuse all six.
const QStringList CallbackPaths{"/setDeviceHeartBeat",  "/setTaskInterfaceAddress",
                                "/setIdentifyCallBack", "/setImgRegCallBack",
                                "/setCardRegCallBack",  "/setTaskProcessingResultsAddress"};

class FaceConfigurationTest : public FaceTerminalTest {
protected:
    // Keeps the journal's order, so index 0 is the first request received on `path`.
    QList<FaceRequest> requests(const QString& path) const {
        QList<FaceRequest> found;
        for (const FaceRequest& request : sim->journal())
            if (request.path == path)
                found << request;
        return found;
    }
    QStringList paths() const {
        QStringList found;
        for (const FaceRequest& request : sim->journal())
            found << request.path;
        return found;
    }
    // Parses the raw body; a body that is not a JSON object gives an empty object, so a key lookup
    // on it yields undefined.
    QJsonObject body(const FaceRequest& request) const {
        return QJsonDocument::fromJson(request.body).object();
    }
    // Runs `command` on the branch; the clock's message lines, oldest first.
    QStringList run(model::CommandCode command) {
        // Cleared first, so the returned lines belong to this command alone.
        clearLines();
        outcome = sendToBranch(branch, command);
        return progressLines();
    }

    // Records each box a command would show (title and text), which the tests check through
    // `asked()`.
    ScriptedDialogs dialogs;
    FaceTerminalBranch branch{family.services(), facts(), clockings};
    // What the last command run came to.
    model::CommandOutcome outcome;
};

// The same setter runs three times against one terminal, so the journal holds three requests, in
// order: plain, all five keys, then the complex mode.
TEST_F(FaceConfigurationTest, DirectionModeListsTheOfferedStatesClockOutLast) {
    startTerminal();
    FaceCall plain = call();
    EXPECT_TRUE(blnUface_Set_Direction_Mode(plain));
    clock.ClockInKey = clock.ClockOutKey = clock.UnpaidBreakKey = clock.PaidBreakKey =
        clock.TransferKey = true;
    FaceCall keys = call();
    EXPECT_TRUE(blnUface_Set_Direction_Mode(keys));
    clock.DirectionModeComplex = true;
    FaceCall complex = call();
    EXPECT_TRUE(blnUface_Set_Direction_Mode(complex));
    const QList<FaceRequest> sent = requests("/device/setAttendanceStatus");
    ASSERT_EQ(sent.size(), 3);
    // With no state keys enabled, the config is still sent, as the empty list string, with enable
    // 1.
    EXPECT_EQ(sent[0].body,
              R"({"pass":"1234","enable":1,"method":1,"keepActive":3,"config":"[]"})");
    // The config travels as a JSON string inside the body. States come in id order 1, 3, 4, 5 with
    // clock out (id 2) moved to the end, and transfer has no colour.
    EXPECT_EQ(body(sent[1])["config"].toString(),
              R"([{"id":1,"status":"CLOCK IN","color":"green"},)"
              R"({"id":3,"status":"UNPAID BREAK","color":"yellow"},)"
              R"({"id":4,"status":"PAID BREAK","color":"brown"},)"
              R"({"id":5,"status":"TRANSFER"},{"id":2,"status":"CLOCK OUT","color":"red"}])");
    EXPECT_EQ(body(sent[1])["enable"], 1);
    // The complex direction mode changes only enable, to 2, and still offers the same five states.
    EXPECT_EQ(body(sent[2])["enable"], 2);
    EXPECT_EQ(sent[2].nested["config"].toArray().size(), 5);
}

TEST_F(FaceConfigurationTest, DefaultsFollowTheServerKindOfTheHeartbeatAddress) {
    struct Case {
        QString heartbeat;
        QString companyName;
        int widget;
    };
    const QList<Case> cases{
        {"HTTPS://DEVx/beat", "Tempovant(DEV)", 0},
        {"https://qa.example.invalid/beat", "Tempovant(QA)", 0},
        {"https://portal.invalid/https://dev", "Tempovant", 1},
    };
    // One success voice setting fills both the display text and the spoken text, and both types
    // are 100.
    family.settings.UniUbi_RecParaSuccessVoice = "Welcome {name}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heartbeat.toStdString());
        // The terminal is restarted for each case, so the journal holds exactly that case's two
        // requests.
        startTerminal();
        family.settings.UniUbi_DeviceHeartbeatURL = c.heartbeat;
        FaceCall faceCall = call();
        EXPECT_TRUE(blnUface_Set_Config_Defaults(faceCall));
        qint32 showIp = 1, showDeviceKey = 1, showPeopleNum = 1;
        // The three flags are out-parameters; starting them at 1 shows the call overwrites them
        // with the value it chose.
        EXPECT_TRUE(blnUface_Set_Widgets(faceCall, showIp, showDeviceKey, showPeopleNum));
        EXPECT_EQ(showIp, c.widget);
        const QList<FaceRequest> journal = sim->journal();
        ASSERT_EQ(journal.size(), 2);
        const QString config = body(journal[0])["config"].toString();
        EXPECT_EQ(config, R"({"applicationName":"Tempovant","companyName":")" + c.companyName +
                              R"(","displayModContent":"Welcome {name}","displayModType":100,)"
                              R"("ttsModContent":"Welcome {name}","ttsModType":100,)"
                              R"("recStrangerType":2,"recSucSaveSpotImage":2,)"
                              R"("recFailSaveSpotImage":1,"recNoPerSaveSpotImage":1,)"
                              R"("saveIdentifyTime":60,"identifyDistance":1})");
        const QJsonObject widgets = body(journal[1]);
        // The three widget flags plus one more member. The body is indented with CRLF line breaks,
        // unlike the compact setConfig body.
        EXPECT_EQ(widgets.keys().size(), 4);
        for (const char* key : {"showIp", "showDeviceKey", "showPeopleNum"})
            EXPECT_EQ(widgets[key], c.widget) << key;
        EXPECT_TRUE(journal[1].body.contains("\r\n"));
    }
}

TEST_F(FaceConfigurationTest, NamedSettingsGoAsNumbersAndDealerNamesIndented) {
    startTerminal();
    FaceCall c = call();
    EXPECT_TRUE(blnUface_SetConfig_Value(c, "recModeCardIntf", "5"));
    // A value that does not parse as a number is rejected before sending, so only three setConfig
    // requests reach the terminal.
    EXPECT_FALSE(blnUface_SetConfig_Value(c, "recModeCardIntf", "five"));
    EXPECT_TRUE(blnUface_Set_Access_Control_Defaults(c, false));
    EXPECT_TRUE(blnUface_Set_Dealer(c, ""));
    const QList<FaceRequest> sent = requests("/setConfig");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].body, R"({"pass":"1234","config":"{\"recModeCardIntf\":5}"})");
    // Access control defaults with `false` send only isOpenRelay as 2.
    EXPECT_EQ(sent[1].nested["config"].toObject(), QJsonObject({{"isOpenRelay", 2}}));
    EXPECT_EQ(sent[2].nested["config"].toObject(),
              QJsonObject({{"companyName", ""}, {"applicationName", ""}}));
    EXPECT_TRUE(body(sent[2])["config"].toString().contains("\r\n"));
}

TEST_F(FaceConfigurationTest, SettersAreFalseWithoutAnAnswerOf200) {
    const QJsonObject refused{{"status", 500}};
    startTerminal({{"faults", QJsonObject{{"POST /setConfig", refused},
                                          {"POST /widgetConfig", refused},
                                          {"POST /setCardRegCallBack", refused}}}});
    FaceCall c = call();
    EXPECT_FALSE(blnUface_Set_Dealer(c, "Velda"));
    qint32 one = 1, two = 1, three = 1;
    EXPECT_FALSE(blnUface_Set_Widgets(c, one, two, three));
    EXPECT_FALSE(blnUface_Set_CardRegisterCallbackURL(c));
    // Each refused setter writes one "Failed!" line to the audit log.
    EXPECT_EQ(auditLog().count("Failed!"), 3);
    sim.reset();
    // With the simulator gone, the connection fails and the setter returns false as well.
    EXPECT_FALSE(blnUface_Set_HeartBeatURL(c));
}

TEST_F(FaceConfigurationTest, CallbacksGoToTheirPortsWithTheirMembers) {
    // The second argument gives the terminal a second port; only the face-register callback is
    // sent there, and the rest go to 8090.
    startTerminal({}, 18091);
    family.settings.UniUbi_DeviceHeartbeatURL = "https://a.invalid/beat";
    family.settings.UniUbi_IdentifyCallbackURL = "https://a.invalid/identify";
    family.settings.UniUbi_RegisterFaceCallbackURL = "https://a.invalid/face";
    FaceCall c = call();
    for (auto* setter :
         {blnUface_Set_HeartBeatURL, blnUface_Set_TaskInterfaceAddressURL,
          blnUface_Set_IdentifyCallbackURL, blnUface_Set_FaceRegisterCallbackURL,
          blnUface_Set_CardRegisterCallbackURL, blnUface_Set_TaskProcessingResultsURL})
        EXPECT_TRUE(setter(c));
    const QList<FaceRequest> journal = sim->journal();
    ASSERT_EQ(journal.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(journal[i].path, CallbackPaths[i]);
        EXPECT_EQ(journal[i].port, CallbackPaths[i] == "/setImgRegCallBack" ? 18091 : 8090);
        const QStringList keys = body(journal[i]).keys();
        // Only the identify callback names its member callbackUrl; the others use url. Every body
        // has just two members, the password and the address.
        EXPECT_EQ(keys.contains("callbackUrl"), CallbackPaths[i] == "/setIdentifyCallBack");
        EXPECT_EQ(keys.size(), 2);
    }
    EXPECT_EQ(journal[0].body, R"({"pass":"1234","url":"https://a.invalid/beat"})");
    EXPECT_EQ(body(journal[2])["callbackUrl"], "https://a.invalid/identify");
    EXPECT_EQ(body(journal[3])["url"], "https://a.invalid/face");
}

TEST_F(FaceConfigurationTest, DefaultsCommandRunsOnPastRefusedCallbacksAndEndsFailed) {
    QJsonObject faults;
    for (const QString& path : CallbackPaths)
        faults["POST " + path] = QJsonObject{{"status", 500}};
    startTerminal({{"faults", faults}});
    run(Command::WriteConfigurationDefaults);
    EXPECT_EQ(auditLog().count("Failed!"), 6);
    // After six refused callbacks the command keeps going. Two setConfig requests come first,
    // indices 2 to 7 are the six callbacks, and widgets, time zone and time follow.
    EXPECT_EQ(paths().mid(0, 2), QStringList({"/setConfig", "/setConfig"}));
    EXPECT_EQ(paths().mid(8), QStringList({"/widgetConfig", "/device/setTimeZone", "/setTime"}));
    EXPECT_FALSE(outcome.owesNothing());
    // No box is shown in this case, but the outcome still records that something is owed.
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(FaceConfigurationTest, ARefusedDefaultStopsTheCommandWithTheFailedBox) {
    // Without a status fault the answer is presumably a 200, but success is false, so the command
    // stops after the first request. The terminal's msg is shown after the clock label.
    startTerminal(
        {{"faults", QJsonObject{{"POST /setConfig",
                                 QJsonObject{{"body", R"({"success":false,"msg":"no"})"}}}}}});
    run(Command::WriteConfigurationDefaults);
    EXPECT_EQ(paths(), QStringList({"/setConfig"}));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Failed");
    EXPECT_EQ(dialogs.asked()[0].text, "Clock # 1.2 - no");
}

TEST_F(FaceConfigurationTest, ProximityReaderGoesOnPastAFailedRestart) {
    startTerminal({{"faults", QJsonObject{{"POST /restartDevice", QJsonObject{{"status", 500}}}}}});
    run(Command::SetExternalProximityReader);
    QStringList configs;
    for (const FaceRequest& request : requests("/setConfig"))
        configs << request.nested["config"].toObject().keys().join(',');
    // The reader setup sends one member per setConfig, in this order, before the restart.
    EXPECT_EQ(configs, QStringList({"recModeCardIntf", "wgInputType", "wgInputContentType"}));
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Failed");
    // The failed restart shows a Failed box but leaves the outcome owing nothing.
    EXPECT_TRUE(outcome.owesNothing());

    sim.reset();
    // Without a terminal, the connection error becomes the command's only progress line.
    EXPECT_EQ(run(Command::SetExternalProximityReader),
              QStringList({"Clock # 1.2 - > Connection refused"}));
}

TEST_F(FaceConfigurationTest, DirectionModeAndDealerCommands) {
    startTerminal();
    // The dealer command takes its name from the model's DealerName and sends it as companyName.
    r7Model.DealerName = "Velda";
    EXPECT_EQ(run(Command::SetDealer), QStringList({"Clock # 1.2 - success"}));
    EXPECT_TRUE(outcome.owesNothing());
    EXPECT_EQ(requests("/setConfig")[0].nested["config"].toObject()["companyName"], "Velda");
    run(Command::SetDirectionMode);
    EXPECT_TRUE(outcome.owesNothing());
    sim.reset();
    // With the terminal gone, the direction mode command both owes something and shows one Failed
    // box.
    run(Command::SetDirectionMode);
    EXPECT_FALSE(outcome.owesNothing());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Failed");
}

} // namespace
} // namespace kl::test
