// The clock window's service buttons, through the comms engine, against the simulators.
#include <QComboBox>
#include <QFile>
#include <QTimer>

#include "comms/comms_wiring.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "support/generous_wait.h"
#include "support/legacy_clock_sim.h"
#include "support/socat_pty_pair.h"
#include "windows/clocks/clock_window_fixture.h"

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;

// Each test opens the clock window on one clock of a fresh site. Where commands are sent, they
// reach the legacy simulator or the face terminal simulator through a real comms engine.
class ServiceButtonsWindowTest : public ClockWindowFixture {
protected:
    // Opens the window on `clock`, its commands run by the comms engine over `transport`.
    void openOn(const TestClock& clock, legacy::link::TransportOptions transport = {}) {
        site.moreData << "LegacySiteUnitEnabled=True";
        site.clocks << clock;
        // The lambda reads comms when it is called, not when it is made, so it may be installed
        // before comms is built below; this lambda passes 0 as the last argument.
        runCommand = [this](qint16 clockIndex, model::CommandCode command) {
            return comms->engine().subNewStartCommsToClkOnList(clockIndex, command, 0);
        };
        open();
        comms = std::make_unique<comms::CommsWiring>(app, std::move(transport));
        // The window's service peers come from the new wiring's families, so this follows its
        // construction.
        window->setClockServicePeers({comms::zkClockOf(comms->families())});
        choose(clock.name);
    }

    // Types the new site and clock number and confirms "Change".
    void changeSiteClock(const QString& site, const QString& clock) {
        type("txtSite", site);
        type("txtClock", clock);
        // A fatal assertion in a helper only leaves the helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(control<QPushButton>("cmdChangeSiteClock")->isVisible());
        // The confirmation box is scripted, so its answer must be queued before the click that
        // raises it.
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        click("cmdChangeSiteClock");
    }

    QStringList framesSeen() const { return sim.frameTexts(); }

    // A face terminal "Gate" on the simulator with `scenario` and the password "1234", which
    // is typed in and saved; the window is opened again on the saved clock.
    void openGate(QJsonObject scenario) {
        // The terminal then demands this password, which matches because the same text is typed
        // into the window below.
        scenario["password"] = "1234";
        ASSERT_TRUE(face.start(scenario)) << face.failure().toStdString();
        TestClock gate = tcpClock("2", "Gate", 8090);
        gate.ipAddress = face.address();
        gate.family = model::DeviceFamily::FaceTerminal;
        openOn(gate);
        type("txtPassword", "1234");
        click("cmdSave");
        // Saving closes the window, so it is opened again and its peers are set again before the
        // Gate is put on view.
        ASSERT_TRUE(closed());
        reopen();
        window->setClockServicePeers({comms::zkClockOf(comms->families())});
        choose("Gate");
    }
    // The six direction fields of the stored clock.
    QStringList storedDirections() const { return storedClocks().value(0).mid(18, 6); }

    LegacyClockSim sim;
    FaceTerminalSim face;
    std::unique_ptr<comms::CommsWiring> comms;
};

TEST_F(ServiceButtonsWindowTest, SiteClockChangeIsSavedThenSentOverTheNetworkToTheBroadcast) {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    openOn(tcpClock("2", "Door", sim.port()));
    ASSERT_NO_FATAL_FAILURE(changeSiteClock("12", "3"));

    // Site 12 and clock 3 are padded to four digits each, giving 00120003.
    EXPECT_EQ(app.run.NewSiteClock, "00120003");
    // One frame, addressed to 9999.9999 rather than the clock's old 1.2, carrying the CSC command
    // and the new number.
    EXPECT_EQ(framesSeen(), QStringList{"9999.9999 CSC 00120003"});
    EXPECT_EQ(storedClocks().value(0).mid(0, 2), QStringList({"12", "3"}));
    EXPECT_EQ(boxes().last(), "Time Clock Configuration: Time Clock configuration has changed.");
    EXPECT_FALSE(control<QPushButton>("cmdChangeSiteClock")->isVisible());
    EXPECT_FALSE(closed());
}

// Other clocks may share a serial line: the change goes to the numbers the clock had.
TEST_F(ServiceButtonsWindowTest, SiteClockChangeOnASerialLineGoesToTheClocksOwnAddress) {
    // A pair of linked pseudo-terminals: the simulator reads the first end and the app is given
    // the second.
    SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    ASSERT_TRUE(sim.start({}, {false, pair.firstPath()})) << sim.errorText().toStdString();
    TestClock door = serialClock("2", "Door");
    legacy::link::TransportOptions transport;
    transport.SerialDevices.Overrides[1] = pair.secondPath();
    openOn(door, transport);
    ASSERT_NO_FATAL_FAILURE(changeSiteClock("12", "3"));

    // On a serial line the frame goes to 0001.0002, the clock's own site 1 and clock 2 padded, not
    // to 9999.9999.
    EXPECT_EQ(framesSeen(), QStringList{"0001.0002 CSC 00120003"});
    EXPECT_EQ(boxes().last(), "Time Clock Configuration: Time Clock configuration has changed.");
    // No number from before the change is left behind once the change has gone through.
    EXPECT_TRUE(app.run.SiteClockBeforeChange.isEmpty());
}

TEST_F(ServiceButtonsWindowTest, SiteClockChangeThatCannotBeSavedSendsNothing) {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    openOn(tcpClock("2", "Door", sim.port()));
    // 300 is out of range for an address part, so the save that precedes the send fails
    // validation.
    type("txtIPadd", "300.1.1.1");
    ASSERT_NO_FATAL_FAILURE(changeSiteClock("12", "3"));

    // Waiting for connections to end first makes the empty frame list a result, not a race.
    ASSERT_TRUE(sim.waitForEndedConnections());
    EXPECT_TRUE(sim.frames().isEmpty());
    // The stored numbers stay 1 and 2, and the button stays so the change can be tried again.
    EXPECT_EQ(storedClocks().value(0).mid(0, 2), QStringList({"1", "2"}));
    EXPECT_TRUE(boxes().last().startsWith("Validation Problem: ")) << boxes().last().toStdString();
    EXPECT_TRUE(control<QPushButton>("cmdChangeSiteClock")->isVisible());
}

// "Change" is offered for the clock on view once its numbers are edited, and only for a
// family that takes new numbers from the host; another clock chosen starts without it.
TEST_F(ServiceButtonsWindowTest, ChangeIsOfferedOnlyForTheEditedClockOfAFamilyThatTakesIt) {
    TestClock gate = tcpClock("3", "Gate", 80);
    // R7 is the family used here that does not take new numbers from the host.
    gate.family = model::DeviceFamily::R7;
    site.clocks << tcpClock("4", "Hall", 3001) << gate;
    openOn(tcpClock("2", "Door", 3001));
    auto* change = control<QPushButton>("cmdChangeSiteClock");
    EXPECT_FALSE(change->isVisible());
    type("txtClock", "5");
    EXPECT_TRUE(change->isVisible());

    // Queued before switching clocks while edits are pending on the one on view.
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    choose("Hall");
    ASSERT_EQ(control<QLineEdit>("txtName")->text(), "Hall");
    EXPECT_FALSE(change->isVisible());
    type("txtSite", "7");
    EXPECT_TRUE(change->isVisible());
    // The list shown another way keeps the clock on view with its edits.
    pick("cboDisplayOrder", "Site Only");
    EXPECT_EQ(control<QLineEdit>("txtSite")->text(), "7");
    EXPECT_TRUE(change->isVisible());

    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    choose("1.3");
    ASSERT_EQ(control<QLineEdit>("txtName")->text(), "Gate");
    EXPECT_FALSE(change->isVisible());
    type("txtClock", "8");
    // Editing the R7 clock's number does not bring the button back.
    EXPECT_FALSE(change->isVisible());
    // None of these edits or switches sent a frame.
    EXPECT_TRUE(sim.frames().isEmpty());
}

// The clock that refuses its new numbers, or does not answer, most likely still answers to the
// old ones: the settings and the window hold those again, and a later Save keeps them. Only
// the clock that answered is said to have kept its number; of a silent one that is not known.
struct RefusedRenumber {
    // A JSON value spliced into the simulator's list of CSC replies.
    const char* reply;
    // The message expected as the last box shown.
    const char* box;
};

class RefusedRenumberTest : public ServiceButtonsWindowTest,
                            public ::testing::WithParamInterface<RefusedRenumber> {};

TEST_P(RefusedRenumberTest, LeavesTheOldNumberStored) {
    // The resulting scenario reads {"replies": {"CSC": [reply]}}.
    ASSERT_TRUE(sim.start(QByteArray(R"({"replies": {"CSC": [)") + GetParam().reply + "]}}"))
        << sim.errorText().toStdString();
    TestClock door = tcpClock("2", "Door", sim.port());
    // A one second timeout keeps the silent case short.
    door.timeoutSeconds = 1;
    openOn(door);
    ASSERT_NO_FATAL_FAILURE(changeSiteClock("12", "3"));

    ASSERT_TRUE(sim.waitForEndedConnections());
    // The new number was still sent, to 9999.9999, before the refusal or silence.
    EXPECT_EQ(framesSeen().value(0), "9999.9999 CSC 00120003");
    EXPECT_EQ(storedClocks().value(0).mid(0, 2), QStringList({"1", "2"}));
    // The in-memory table is put back to 1.2 as well as the stored record.
    EXPECT_EQ(app.ClockTable[0].SiteNumber + "." + app.ClockTable[0].ClockNumber, "1.2");
    EXPECT_EQ(boxes().last(), GetParam().box);
    EXPECT_EQ(control<QLineEdit>("txtSite")->text(), "1");
    EXPECT_EQ(control<QLineEdit>("txtClock")->text(), "2");
    EXPECT_FALSE(control<QPushButton>("cmdChangeSiteClock")->isVisible());

    // A later save with another name keeps the old numbers, showing the window's fields were reset
    // too.
    type("txtName", "Front Door");
    click("cmdSave");
    ASSERT_TRUE(closed());
    EXPECT_EQ(storedClocks().value(0).mid(0, 2), QStringList({"1", "2"}));
    EXPECT_TRUE(storedClocks().value(0).contains("Front Door"));
}

// One case per way of not taking the number: a NACK payload, and no answer at all.
INSTANTIATE_TEST_SUITE_P(
    NakOrSilence, RefusedRenumberTest,
    ::testing::Values(
        RefusedRenumber{R"({"payload": "NACK"})",
                        "Time Clock Configuration: Couldn't change Time Clock configuration.\r\n"
                        "Please try again, Time Clock my have been in use.\r\n\r\nThe Time Clock "
                        "kept its number 1.2, and the settings hold it again."},
        RefusedRenumber{R"({"silent": true})",
                        "Time Clock Configuration: The Time Clock did not answer: whether it took "
                        "the number 12.3 is not known.\r\n\r\nThe settings hold its number 1.2 "
                        "again; if it does not answer to that, give it 12.3 in its profile and "
                        "save."}));

TEST_F(ServiceButtonsWindowTest, ComplexDirectionIsStoredSentAndKeptByTheWindow) {
    ASSERT_NO_FATAL_FAILURE(openGate({}));
    // Set beforehand so the complex mode can be seen to clear it.
    app.ClockTable[0].TransferKey = true;
    auto* combo = control<QComboBox>("cboDirection");
    auto* set = control<QPushButton>("cmdSetDirection");
    // Set direction is enabled only once a mode is picked.
    EXPECT_FALSE(set->isEnabled());
    pickIn(combo, "Complex (IN|BREAKS|OUT)");
    ASSERT_TRUE(set->isEnabled());
    // Yes confirms the change; Ok dismisses the success box.
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    set->click();

    const model::ClockRecord& clock = app.ClockTable[0];
    EXPECT_TRUE(clock.DirectionModeComplex && clock.ClockInKey && clock.ClockOutKey &&
                clock.UnpaidBreakKey && clock.PaidBreakKey);
    EXPECT_FALSE(clock.TransferKey);
    EXPECT_EQ(storedDirections(), QStringList({"1", "1", "1", "1", "1", "0"}));
    // Exactly one request, carrying the password and the four statuses in the order ids 1, 3, 4,
    // 2.
    const QList<FaceRequest> journal = face.journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].path, "/device/setAttendanceStatus");
    EXPECT_EQ(journal[0].body.toStdString(),
              R"({"pass":"1234","enable":2,"method":1,"keepActive":3,"config":"[{\"id\":1,)"
              R"(\"status\":\"CLOCK IN\",\"color\":\"green\"},{\"id\":3,\"status\":)"
              R"(\"UNPAID BREAK\",\"color\":\"yellow\"},{\"id\":4,\"status\":)"
              R"(\"PAID BREAK\",\"color\":\"brown\"},{\"id\":2,\"status\":)"
              R"(\"CLOCK OUT\",\"color\":\"red\"}]"})");
    EXPECT_EQ(boxes(), QStringList({"Time clock Settings: Are you sure you want set direction "
                                    "mode?",
                                    "Changed timeclock settings: Success!"}));
    // After success the combo returns to "-Not set-" and the button is disabled again.
    EXPECT_EQ(combo->currentText(), "-Not set-");
    EXPECT_FALSE(set->isEnabled());

    // A later save of the window keeps the flags.
    type("txtName", "Gate 2");
    click("cmdSave");
    ASSERT_TRUE(closed());
    EXPECT_EQ(storedDirections(), QStringList({"1", "1", "1", "1", "1", "0"}));
}

TEST_F(ServiceButtonsWindowTest, DirectionTheTerminalRefusesChangesNothing) {
    // The terminal answers this request with status 500.
    ASSERT_NO_FATAL_FAILURE(openGate({{"faults", QJsonObject{{"POST /device/setAttendanceStatus",
                                                              QJsonObject{{"status", 500}}}}}}));
    pickIn(control<QComboBox>("cboDirection"), "Simple (IN|OUT)");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    control<QPushButton>("cmdSetDirection")->click();

    // The request was made once; on its failure neither the table nor the stored fields change.
    EXPECT_EQ(face.journal().size(), 1);
    EXPECT_FALSE(app.ClockTable[0].DirectionModeComplex || app.ClockTable[0].ClockInKey);
    EXPECT_EQ(storedDirections(), QStringList({"0", "0", "0", "0", "0", "0"}));
    EXPECT_TRUE(boxes().last().startsWith("TimeClock Command: Sorry Time Clock command failed."))
        << boxes().last().toStdString();
    type("txtName", "Gate 2");
    click("cmdSave");
    ASSERT_TRUE(closed());
    // A later save does not pick up any direction flags from the failed attempt.
    EXPECT_EQ(storedDirections(), QStringList({"0", "0", "0", "0", "0", "0"}));
}

// The terminal refuses the defaults: no reset follows.
TEST_F(ServiceButtonsWindowTest, UfaceDefaultsTheTerminalRefusesAreNotFollowedByAReset) {
    ASSERT_NO_FATAL_FAILURE(
        openGate({{"faults", QJsonObject{{"POST /setConfig", QJsonObject{{"status", 500}}}}}}));
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    control<QPushButton>("cmdSetMode")->click();

    // No request of the failed run may start with /device/reset.
    for (const FaceRequest& request : face.journal())
        EXPECT_FALSE(request.path.startsWith("/device/reset")) << request.path.toStdString();
    EXPECT_EQ(boxes().first(), "Time clock Settings: Are you sure you want set configure clock "
                               "defaults?");
    EXPECT_TRUE(boxes().last().startsWith("TimeClock Command: Sorry Time Clock command failed."))
        << boxes().last().toStdString();
    // Exactly one failure box is shown for the run.
    EXPECT_EQ(boxes().filter("TimeClock Command: ").size(), 1);
}

TEST_F(ServiceButtonsWindowTest, UfaceDefaultsAskFirstThenResetTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(openGate({}));
    // isVisibleTo checks the button relative to its frame, whether or not that frame is itself
    // shown.
    ASSERT_TRUE(control<QPushButton>("cmdSetMode")->isVisibleTo(control("frameTestingInfo")));
    // A No answer to the confirmation sends nothing to the terminal.
    dialogs.queueAnswer(MsgBoxAnswer::No);
    control<QPushButton>("cmdSetMode")->click();
    EXPECT_TRUE(face.journal().isEmpty());

    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    control<QPushButton>("cmdSetMode")->click();
    ASSERT_FALSE(face.journal().isEmpty());
    // The reset comes after the defaults were accepted, as the last request.
    EXPECT_TRUE(face.journal().last().path.startsWith("/device/reset"));
    EXPECT_EQ(boxes().last(), "Set defaults: Success! Uface is now rebooting...");
}

TEST_F(ServiceButtonsWindowTest, GetSerialPutsTheDeviceKeyIntoTheSerialField) {
    ASSERT_NO_FATAL_FAILURE(openGate({{"deviceKey", "84E0F42A1B"}}));
    ASSERT_TRUE(control<QPushButton>("cmdGetSerialNumber")->isVisible());
    // Save starts disabled on the reopened window and is enabled once the key fills the serial
    // field.
    EXPECT_FALSE(control<QPushButton>("cmdSave")->isEnabled());
    click("cmdGetSerialNumber");
    EXPECT_EQ(control<QLineEdit>("txtSerialNumber")->text(), "84E0F42A1B");
    EXPECT_TRUE(control<QPushButton>("cmdSave")->isEnabled());
    EXPECT_TRUE(dialogs.asked().empty());
}

// Save is clicked while the terminal is slow to give its key: the window is held for the
// length of the command, so nothing is saved over the clock table the command reads and the
// window is not closed under it. Once the command is done, Save works.
TEST_F(ServiceButtonsWindowTest, SaveClickedWhileACommandWaitsSavesNothingUntilItIsDone) {
    // Delays the key request once; both methods are given, so whichever one the command uses is
    // slowed.
    const QJsonObject slowKey{{"delay", 2}, {"times", 1}};
    ASSERT_NO_FATAL_FAILURE(openGate({{"deviceKey", "84E0F42A1B"},
                                      {"faults", QJsonObject{{"GET /getDeviceKey", slowKey},
                                                             {"POST /getDeviceKey", slowKey}}}}));
    const QList<QStringList> before = storedClocks();
    type("txtName", "Back Gate");
    // Starts true, so a timer that never reaches its Save click fails the test.
    bool savedDuringTheCommand = true;
    QTimer saveDuringTheCommand;
    QObject::connect(&saveDuringTheCommand, &QTimer::timeout, [&] {
        // Waits until the terminal has seen the key request, that is, until the command is under
        // way.
        if (face.journal().isEmpty())
            return;
        saveDuringTheCommand.stop();
        click("cmdSave");
        // Save during the command counts as failed if it closed the window or changed the stored
        // clocks.
        savedDuringTheCommand = closed() || storedClocks() != before;
    });
    // Polls every 10 ms; its callback can only run while the Get Serial click below is processing
    // events.
    saveDuringTheCommand.start(10);
    click("cmdGetSerialNumber");
    EXPECT_FALSE(savedDuringTheCommand);
    ASSERT_FALSE(closed());
    EXPECT_EQ(control<QLineEdit>("txtSerialNumber")->text(), "84E0F42A1B");

    // Once the command is done, the same Save closes the window and stores the new name.
    click("cmdSave");
    ASSERT_TRUE(closed());
    EXPECT_TRUE(storedClocks().value(0).contains("Back Gate"))
        << storedClocks().value(0).join(',').toStdString();
}

TEST_F(ServiceButtonsWindowTest, PingIsShownForNetworkClocksAndRefusesAnOption) {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    openOn(tcpClock("2", "Door", sim.port()));
    ASSERT_TRUE(control<QPushButton>("cmdPing")->isVisible());
    // Text starting with a dash is refused before any ping runs.
    type("txtIPadd", "-f");
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    click("cmdPing");
    EXPECT_EQ(boxes(), QStringList{"Ping: \"-f\" is not an IP address or host name.\r\nPlease "
                                   "correct it first."});
}

// A stand-in terminal records what it was asked to run.
TEST_F(ServiceButtonsWindowTest, PingOfAHostNameClockReachesTheHostNameAsTyped) {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    openOn(tcpClock("2", "Door", sim.port()));
    const QString asked = folder.filePath("asked.txt");
    // A script that writes the arguments it was run with into asked.txt.
    folder.writeFile("terminal.sh", "#!/bin/sh\necho \"$@\" > '" + asked.toUtf8() + "'\n");
    QFile::setPermissions(folder.filePath("terminal.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The ping launcher takes its terminal program from this variable; it is removed after the
    // click so later tests run without it.
    qputenv("KESTRELINK_TERMINAL", folder.filePath("terminal.sh").toUtf8());
    pick("cmbNetworkType", "Hostname(DNS)");
    type("txtHostname", "till.example.invalid");
    click("cmdPing");
    qunsetenv("KESTRELINK_TERMINAL");

    // The script runs apart from the test, so the file is polled until it has content.
    kl::test::waitGenerously([&] { return !folder.readFile("asked.txt").isEmpty(); });
    // The host name is passed to ping exactly as typed, with a count of three.
    EXPECT_EQ(folder.readFile("asked.txt"), "-e ping -c 3 till.example.invalid\n");
    EXPECT_TRUE(dialogs.asked().empty());
}

} // namespace
} // namespace kl::test
