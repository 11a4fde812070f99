/*
 * Drives the time clock settings window through the fixture's helpers: open, choose, type, pick
 * and click. Message box answers are queued in `dialogs`, and results are read back from
 * KVDClock.ini with storedClocks or folder.readFile. The tests cover listing, showing a clock,
 * one-field saves, refused checks, cancel, delete and add, modem letters, clock numbering, shared
 * addresses, service buttons and the layout each model gives. Two tests then run the built program
 * with KESTRELINK_HOME set to the test folder against a LegacyClockSim. They show that what the
 * window saved is usable from the command line.
 */
#include <functional>
#include <optional>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProcess>

#include "support/legacy_clock_sim.h"

#include "settings/settings_cycle.h"
#include "support/modal_gate_probe.h"
#include "windows/clocks/clock_window_fixture.h"
#include "windows/wizard/wizard_clocks.h"

namespace {

using kl::platform::MsgBoxAnswer;
namespace Field = kl::test::Field;

// Empty subclass giving the plain TEST_F cases a suite name of their own.
class FrmTimeClockSettingsTest : public kl::test::ClockWindowFixture {};

// Adds a legacy clock named `name` at `ip` through the add dialog.
void addThroughDialog(kl::test::ClockWindowFixture& fixture, const QString& name,
                      const QString& ip) {
    // The handler must be registered before the click. The click opens a modal dialog whose loop
    // does not return until the dialog ends, so the handler fills the fields while that loop runs.
    // Next then ends the dialog.
    kl::test::ClockWindowFixture::onNextDialog([name, ip](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtName"), name);
        kl::test::ClockWindowFixture::pickIn(dialog->findChild<QComboBox*>("cmbModel"),
                                             "Tempovant VQ & R5-Series");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("txtIPadd"), ip);
        QTest::mouseClick(dialog->findChild<QPushButton*>("cmdSetupNext"), Qt::LeftButton);
    });
    fixture.click("imgAddClock");
}

// The add dialog opened while work holds the run gate: a start from the dialog's own loop is
// refused, as one from any wait of the work would be.
TEST_F(FrmTimeClockSettingsTest, TheAddDialogsLoopRefusesAStartWhileWorkHoldsTheGate) {
    addClocks({"Gate"});
    open();
    // The hold stays taken until the test ends, so the dialog's loop runs while the gate is held.
    // The std::optional(true) result means the probe's start was refused.
    const kl::state::RunGate::Hold work(app.runGate);
    EXPECT_EQ(kl::test::refusesStartInModalLoop(app.runGate, [&] { click("imgAddClock"); }),
              std::optional(true));
}

// The stored DisplayOrder entry selects "Name Only". That orders the list by name, so Canteen
// comes before Gate even though Gate was added first.
TEST_F(FrmTimeClockSettingsTest, OpensWithEveryClockListedAndNothingShown) {
    addClocks({"Gate", "Canteen"});
    site.moreSections << "[frmTimeClockSettings]"
                      << "DisplayOrder=1a";
    open();
    auto* list = control<QListWidget>("lstTimeClocks");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Canteen ");
    EXPECT_EQ(list->item(1)->text(), "Gate ");
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_EQ(control<QComboBox>("cboDisplayOrder")->currentText(), "Name Only");
    EXPECT_FALSE(control("frameClockProfile")->isVisible());
    EXPECT_FALSE(control("imgDelClock")->isVisible());
    EXPECT_FALSE(control("cmdSave")->isEnabled());
    // The window registers itself in the open-form table when it opens.
    EXPECT_EQ(app.openForms.OpenFormRegisterTable().first(), "frmTimeClockSettings");

    choose("Gate");
    EXPECT_TRUE(control("frameClockProfile")->isVisible());
    EXPECT_EQ(control<QLineEdit>("txtName")->text(), "Gate");
    EXPECT_EQ(control<QLineEdit>("txtIPadd")->text(), "127.0.0.1");
    EXPECT_FALSE(control("cmdSave")->isEnabled()) << "showing a clock is no edit";
}

// One save case: `name` becomes the test name, `edit` runs after Gate is shown, and `field`
// indexes the stored line where `stored` is expected.
struct SaveCase {
    const char* name;
    std::function<void(kl::test::ClockWindowFixture&)> edit;
    int field;
    QString stored;
};

// The cases show that the save normalises some fields and not others. Site "007" is stored as "7",
// but port "080" is kept as typed. An empty timeout is stored as "10". The comma is dropped from
// the name. Both modem types are stored as letter "N".
const SaveCase saveCases[] = {
    {"PortWithLeadingZero", [](auto& f) { f.type("txtRemoteIpPort", "080"); }, Field::RemotePort,
     "080"},
    {"SiteWithLeadingZeros", [](auto& f) { f.type("txtSite", "007"); }, Field::Site, "7"},
    {"EmptyTimeout", [](auto& f) { f.type("txtTimeout", ""); }, Field::Timeout, "10"},
    {"NameWithComma", [](auto& f) { f.type("txtName", "Front, Door"); }, Field::Name, "Front Door"},
    {"NewAddress", [](auto& f) { f.type("txtIPadd", "127.0.0.9"); }, Field::Address, "127.0.0.9"},
    {"GprsLetter", [](auto& f) { f.pick("cmbNetworkType", "GPRS Modem"); }, Field::Letter, "N"},
    {"DialupLetter", [](auto& f) { f.pick("cmbNetworkType", "Dialup Modem"); }, Field::Letter, "N"},
    {"FaceTerminal",
     [](auto& f) {
         f.pick("cmbModel", "Uface Series");
         f.type("txtPassword", "secret");
     },
     Field::RemotePort, "8090"},
    // A model picked in the profile brings its family's port, unless the user typed one.
    {"SwitchedToR7",
     [](auto& f) {
         f.pick("cmbModel", "Tempovant R7-Series");
         f.type("txtUsername", "admin");
         f.type("txtPassword", "secret");
     },
     Field::RemotePort, "80"},
    {"SwitchedToR7OnATypedPort",
     [](auto& f) {
         f.type("txtRemoteIpPort", "8081");
         f.pick("cmbModel", "Tempovant R7-Series");
         f.type("txtUsername", "admin");
         f.type("txtPassword", "secret");
     },
     Field::RemotePort, "8081"},
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case edits the only clock, saves, and checks its stored line.
class SaveStoresTheCheckedFields : public kl::test::ClockWindowFixture,
                                   public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveStoresTheCheckedFields, InTheClocksLine) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate"});
    open();
    choose("Gate");
    GetParam().edit(*this);
    click("cmdSave");
    EXPECT_TRUE(closed()) << boxes().join('\n').toStdString();
    // There must still be one line: the edit changed Gate rather than adding a clock.
    const auto stored = storedClocks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][GetParam().field], GetParam().stored);
}

// The fourth argument names each instance after SaveCase::name, so a single case can be selected
// with a filter.
INSTANTIATE_TEST_SUITE_P(Fields, SaveStoresTheCheckedFields, ::testing::ValuesIn(saveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The setup wizard stores a face terminal without a password, as its downloads need none:
// renamed in its profile, it is saved as it was made, with the new name and still no password.
TEST_F(FrmTimeClockSettingsTest, AFaceTerminalAsTheWizardStoresItIsRenamedAndSaved) {
    // Builds the settings as the setup wizard would. It writes the file, loads it into `app`,
    // stores the terminal at index 0 with no password, writes the file back and reopens the window
    // on that file.
    folder.writeFile("KVDClock.ini", site.kvdClockIni());
    kl::app::blnAppInit(app);
    kl::app::blnReadSettingsAtStart(app);
    kl::windows::wizard::TerminalAnswers terminal;
    terminal.name = "Front door";
    terminal.family = kl::model::DeviceFamily::FaceTerminal;
    terminal.ipAddress = "127.0.0.5";
    kl::windows::wizard::storeTerminal(app.ClockTable, 0, terminal, app.keys.DefaultWebUserName);
    ASSERT_TRUE(kl::settings::blnWriteOutIniFile(app));
    reopen();

    choose("Front door");
    type("txtName", "Staff entrance");
    click("cmdSave");
    EXPECT_TRUE(closed()) << boxes().join('\n').toStdString();
    // A fresh context reads the file again, so the checks below test what was written rather than
    // the window's in-memory table.
    kl::state::AppContext saved;
    kl::app::blnAppInit(saved);
    ASSERT_TRUE(kl::app::blnReadSettingsAtStart(saved));
    ASSERT_EQ(saved.ClockTable.size(), 1u);
    EXPECT_EQ(saved.ClockTable[0].ClockName, "Staff entrance");
    EXPECT_EQ(saved.ClockTable[0].DeviceFamily, kl::model::DeviceFamily::FaceTerminal);
    EXPECT_TRUE(saved.ClockTable[0].Password.isEmpty());
}

// A password typed and then taken away is refused, so a slip of the hand cannot leave a
// terminal without the password it asks for.
TEST_F(FrmTimeClockSettingsTest, AnEmptyPasswordTypedIsRefused) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate"});
    open();
    choose("Gate");
    pick("cmbModel", "Uface Series");
    type("txtPassword", "secret");
    // This differs from the wizard case above, which saves with no password. Here the field was
    // typed and then emptied, and that is refused.
    type("txtPassword", "");
    click("cmdSave");
    EXPECT_FALSE(closed());
    EXPECT_EQ(boxes(), QStringList{"Validation Problem: Password needs to be set!"});
}

TEST_F(FrmTimeClockSettingsTest, ARefusedCheckKeepsTheEditsAndWritesNothing) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate"});
    open();
    // The file is captured before any edit so the byte comparison below shows that the refused
    // save wrote nothing.
    const QByteArray before = folder.readFile("KVDClock.ini");
    choose("Gate");
    type("txtName", "Renamed");
    // Pasted past the key filter.
    control<QLineEdit>("txtSite")->setText("12a");
    click("cmdSave");
    EXPECT_FALSE(closed());
    EXPECT_EQ(boxes(), QStringList{"Validation Problem: Site setting formating problem!"});
    EXPECT_EQ(folder.readFile("KVDClock.ini"), before);
    EXPECT_EQ(app.ClockTable[0].ClockName, "Gate");
    // Save stays on, so the user can correct the site and try again.
    EXPECT_TRUE(control("cmdSave")->isEnabled());

    // Cancel still asks, so the edits are not lost silently.
    dialogs.queueAnswer(MsgBoxAnswer::Cancel);
    click("cmdCloseSettings");
    EXPECT_FALSE(closed());
    EXPECT_EQ(dialogs.asked().back().text, "Save changed settings?");
    EXPECT_EQ(dialogs.asked().back().title, "Time Clock Settings");
}

// A letter typed in Remote Port# stays in the box, and the save refuses the port with its
// message instead of storing the digits around it.
TEST_F(FrmTimeClockSettingsTest, ALetterTypedInTheRemotePortIsRefusedNotDropped) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate"});
    open();
    const QByteArray before = folder.readFile("KVDClock.ini");
    choose("Gate");
    type("txtRemoteIpPort", "3O01");
    // The key filter does not drop the letter O, so the text stays exactly as typed.
    EXPECT_EQ(control<QLineEdit>("txtRemoteIpPort")->text(), "3O01");
    click("cmdSave");
    EXPECT_FALSE(closed());
    EXPECT_EQ(boxes(), QStringList{"Validation Problem: Remote Port# formating problem!"});
    EXPECT_EQ(folder.readFile("KVDClock.ini"), before);
}

TEST_F(FrmTimeClockSettingsTest, CancelAnsweredNoWritesNothing) {
    addClocks({"Gate"});
    open();
    const QByteArray before = folder.readFile("KVDClock.ini");
    choose("Gate");
    type("txtIPadd", "127.0.0.5");
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("cmdCloseSettings");
    EXPECT_TRUE(closed());
    EXPECT_EQ(folder.readFile("KVDClock.ini"), before);
    EXPECT_EQ(app.ClockTable[0].IPAddress, "127.0.0.1");
    EXPECT_EQ(app.openForms.OpenFormCount(), 0);
}

TEST_F(FrmTimeClockSettingsTest, AnotherClockWithRefusedEditsStaysOnTheShownOne) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate", "Canteen"});
    open();
    choose("Gate");
    type("txtClock", "");
    // Yes to the save prompt runs the check before switching. The check fails, so both the list
    // selection and the profile stay on Gate.
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    choose("Canteen");
    EXPECT_EQ(boxes().last(), "Validation Problem: Clock setting required!");
    EXPECT_EQ(control<QLineEdit>("txtName")->text(), "Gate");
    EXPECT_TRUE(control<QListWidget>("lstTimeClocks")->currentItem()->text().startsWith("Gate"));
    EXPECT_EQ(control<QLineEdit>("txtClock")->text(), "");
}

TEST_F(FrmTimeClockSettingsTest, DeletingTheOnlyClockLeavesNone) {
    addClocks({"Gate"});
    open();
    choose("Gate");
    // Its fields do not have to pass: it is going.
    type("txtIPadd", "");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    // Yes answers the delete confirmation, which is the first question asked. After the delete the
    // window closes and the file holds no clocks.
    click("imgDelClock");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(app.ClockTable.empty());
    EXPECT_TRUE(storedClocks().isEmpty());
    EXPECT_EQ(dialogs.asked().front().title, "Time Clock Configuration");
}

// Deleting old0 closes the window, so it is reopened to add. The list already counts the new
// clock, but the table holds only two until the save. The save then appends the new clock after
// old1 and old2.
TEST_F(FrmTimeClockSettingsTest, DeleteThenAddKeepsTheFileInOrder) {
    addClocks({"old0", "old1", "old2"});
    open();
    choose("old0");
    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("imgDelClock");
    ASSERT_TRUE(closed());

    reopen();
    addThroughDialog(*this, "new", "127.0.0.7");
    EXPECT_EQ(control<QLineEdit>("txtName")->text(), "new");
    EXPECT_EQ(control<QListWidget>("lstTimeClocks")->count(), 3);
    EXPECT_EQ(app.ClockTable.size(), 2u) << "an added clock waits for the save";
    click("cmdSave");
    ASSERT_TRUE(closed());
    QStringList names;
    for (const auto& clock : storedClocks())
        names << clock[Field::Name];
    EXPECT_EQ(names, QStringList({"old1", "old2", "new"}));
    EXPECT_EQ(app.ClockTable.size(), 3u);
}

// The older letters M and G are shown as Dialup and GPRS. The save rewrites every line, so the
// unedited Dial clock is also stored as "N".
TEST_F(FrmTimeClockSettingsTest, ModemLettersOfAnOlderFileShowAsModemsAndAreStoredAsN) {
    addClocks({"Dial", "Gprs"});
    site.clocks[0].connection = "M";
    site.clocks[1].connection = "G";
    open();
    choose("Dial");
    EXPECT_EQ(control<QComboBox>("cmbNetworkType")->currentText(), "Dialup Modem");
    choose("Gprs");
    EXPECT_EQ(control<QComboBox>("cmbNetworkType")->currentText(), "GPRS Modem");
    type("txtName", "Gprs yard");
    click("cmdSave");
    ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();
    const auto stored = storedClocks();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][Field::Letter], "N");
    EXPECT_EQ(stored[1][Field::Letter], "N");
    EXPECT_EQ(stored[1][Field::Address], "127.0.0.1");
}

TEST_F(FrmTimeClockSettingsTest, AGprsClockSavedHereIsReachedByTheCommandLine) {
    kl::test::LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    addClocks({"Yard"});
    site.clocks[0].port = sim.port();
    site.clocks[0].ipAddress = "127.0.0.9";
    open();
    choose("Yard");
    pick("cmbNetworkType", "GPRS Modem");
    type("txtIPadd", "127.0.0.1");
    click("cmdSave");
    ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();
    const auto stored = storedClocks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][Field::Letter], "N");
    EXPECT_EQ(stored[0][Field::Address], "127.0.0.1");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KESTRELINK_HOME", folder.path());
    program.setProcessEnvironment(environment);
    program.start(KL_KESTRELINK_PATH, {"STATUS"});
    // Allows the program up to sixty seconds to finish.
    ASSERT_TRUE(program.waitForFinished(60'000)) << "the program did not end";
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(sim.frames().first().code, "STA");
}

// Turns each stored line into "site.clock", for example "1.2".
QStringList storedAddresses(const QList<QStringList>& clocks) {
    QStringList addresses;
    for (const auto& clock : clocks)
        addresses << clock[Field::Site] + "." + clock[Field::Clock];
    return addresses;
}

TEST_F(FrmTimeClockSettingsTest, AddedClocksTakeTheLowestFreeNumberOfTheirSite) {
    // Each pass clears the site's clocks and opens a fresh window. With Wizard already at 1.1, the
    // two added clocks take 1.2 and 1.3; with no clocks they take 1.1 and 1.2.
    for (const bool wizardClockFirst : {false, true}) {
        SCOPED_TRACE(wizardClockFirst);
        site.clocks.clear();
        if (wizardClockFirst)
            addClocks({"Wizard"});
        open();
        addThroughDialog(*this, "First", "127.0.0.7");
        addThroughDialog(*this, "Second", "127.0.0.8");
        click("cmdSave");
        ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();
        EXPECT_EQ(storedAddresses(storedClocks()), wizardClockFirst
                                                       ? QStringList({"1.1", "1.2", "1.3"})
                                                       : QStringList({"1.1", "1.2"}));
    }
}

TEST_F(FrmTimeClockSettingsTest, TwoAddedClocksAreToldApartInTheRunFiles) {
    kl::test::LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    open();
    // The add dialog sets no port, so the simulator's port is typed into each new clock's profile
    // after it is added.
    for (const QString name : {"First", "Second"}) {
        addThroughDialog(*this, name, "127.0.0.1");
        type("txtRemoteIpPort", QString::number(sim.port()));
    }
    click("cmdSave");
    ASSERT_TRUE(closed()) << boxes().join('\n').toStdString();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KESTRELINK_HOME", folder.path());
    program.setProcessEnvironment(environment);
    program.start(KL_KESTRELINK_PATH, {"STATUS"});
    ASSERT_TRUE(program.waitForFinished(60'000)) << "the program did not end";
    // Both clocks share one address and port. They are told apart only by clock number: 0001 and
    // 0002 in the status file, and in the address of each frame the simulator received.
    const QString status = QString::fromLatin1(folder.readFile("Data/CMD_STATUS.TXT"));
    EXPECT_TRUE(status.contains(",0001.0001,First,")) << status.toStdString();
    EXPECT_TRUE(status.contains(",0001.0002,Second,")) << status.toStdString();
    QList<QByteArray> addressed;
    for (const auto& frame : sim.frames())
        addressed << frame.clock + ":" + frame.code;
    EXPECT_EQ(addressed, QList<QByteArray>({"0001:STA", "0002:STA"}));
}

TEST_F(FrmTimeClockSettingsTest, SavingTwoClocksOnOneAddressAsksFirst) {
    site.moreData << "LegacySiteUnitEnabled=True";
    addClocks({"Gate", "Canteen"});
    open();
    const QByteArray before = folder.readFile("KVDClock.ini");
    choose("Canteen");
    // Clock 1 in site 1 is already Gate's address. Answering No leaves the window open and the
    // file untouched, and Yes then saves both clocks as 1.1.
    type("txtClock", "1");
    dialogs.queueAnswer(MsgBoxAnswer::No);
    click("cmdSave");
    EXPECT_FALSE(closed());
    EXPECT_EQ(boxes(), QStringList{"Time Clock Settings: Clock 1.1 is also the address of Gate: "
                                   "the clockings of both will carry the same address. Save "
                                   "anyway?"});
    EXPECT_EQ(folder.readFile("KVDClock.ini"), before);

    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    click("cmdSave");
    ASSERT_TRUE(closed());
    EXPECT_EQ(storedAddresses(storedClocks()), QStringList({"1.1", "1.1"}));
}

// A duplicate already in the file is loaded without any question. The window asks only when such a
// save is made.
TEST_F(FrmTimeClockSettingsTest, AFileWithASharedAddressIsLoadedAsItStands) {
    addClocks({"Gate", "Canteen"});
    site.clocks[1].clock = "1";
    open();
    EXPECT_EQ(control<QListWidget>("lstTimeClocks")->count(), 2);
    ASSERT_EQ(app.ClockTable.size(), 2u);
    EXPECT_EQ(app.ClockTable[1].ClockNumber, "1");
    choose("Canteen");
    EXPECT_EQ(control<QLineEdit>("txtClock")->text(), "1");
    EXPECT_TRUE(dialogs.asked().empty());
}

// A clock added in the window has no place in the clock table until it is saved: its service
// buttons say so and send nothing, never to the clock that holds that place.
TEST_F(FrmTimeClockSettingsTest, AServiceButtonOfAClockNotYetSavedSendsNothing) {
    QList<qint16> sentTo;
    // Records the index of every command the window starts, and returns a default outcome so no
    // device is reached.
    runCommand = [&sentTo](qint16 clockIndex, kl::model::CommandCode) {
        sentTo << clockIndex;
        return kl::model::CommandOutcome();
    };
    addClocks({"Gate"});
    open();
    addThroughDialog(*this, "new", "127.0.0.7");
    pick("cmbModel", "Uface Series");
    // The serial-number button shows only for this model, which is why the model is picked first.
    ASSERT_TRUE(control<QPushButton>("cmdGetSerialNumber")->isVisible());
    click("cmdGetSerialNumber");
    EXPECT_TRUE(sentTo.isEmpty());
    ASSERT_FALSE(dialogs.asked().empty());
    EXPECT_EQ(dialogs.asked().back().text, "Save the clock first");
}

// Each model sets the network fields. ZKTeco VF fixes the network type and shows a read-only port
// 4370. R7 gives an editable 80, and Uface gives 8090 with password but no username. Cloud API
// swaps the network frame for its own, and picking a model counts as an edit, so Save turns on.
TEST_F(FrmTimeClockSettingsTest, ModelsLayOutTheirFields) {
    addClocks({"Gate"});
    open();
    choose("Gate");
    auto* type = control<QComboBox>("cmbNetworkType");
    pick("cmbNetworkType", "RS232 Serial");
    EXPECT_TRUE(control("txtCommPort")->isVisible());
    EXPECT_EQ(control<QLabel>("lblConnection")->text(), "Comm Port:");

    pick("cmbModel", "ZKTeco VF-Series");
    EXPECT_EQ(type->currentText(), "Ethernet - WiFi");
    EXPECT_FALSE(type->isEnabled());
    auto* port = control<QLineEdit>("txtRemoteIpPort");
    EXPECT_TRUE(port->isVisible());
    EXPECT_TRUE(port->isReadOnly());
    EXPECT_EQ(port->text(), "4370");

    pick("cmbModel", "Tempovant R7-Series");
    EXPECT_TRUE(port->isVisible());
    EXPECT_FALSE(port->isReadOnly());
    EXPECT_EQ(port->text(), "80");

    pick("cmbModel", "Tempovant VQ & R5-Series");
    EXPECT_TRUE(type->isEnabled());
    EXPECT_EQ(type->currentText(), "Ethernet - WiFi");
    EXPECT_TRUE(control("txtRemoteIpPort")->isVisible());

    pick("cmbModel", "Uface Series");
    auto* direction = control<QPushButton>("cmdDirectionSettings");
    EXPECT_TRUE(direction->isVisible());
    EXPECT_TRUE(direction->isEnabled());
    EXPECT_TRUE(control("txtPassword")->isVisible());
    EXPECT_FALSE(control("txtUsername")->isVisible());

    EXPECT_EQ(port->text(), "8090");

    pick("cmbModel", "Tempovant Cloud API");
    EXPECT_TRUE(control("frameCloudAPI")->isVisible());
    EXPECT_FALSE(control("frameNetworkSettings")->isVisible());
    EXPECT_TRUE(control("cmdSave")->isEnabled());
}

} // namespace
