/*
 * Walks the setup wizard over a new installation, and in one test over a configured one, clicking
 * Next and Back and answering each step's options, combo boxes and text boxes as a user would.
 * wizardStep counts steps from 0, while the title shows its own numbering. The helpers below chain
 * steps 0 to 3, the cloud link of steps 3 to 6, and one TCP/IP terminal of steps 7 to 14. After
 * Done, each test reads the settings file back, splitting the Clock keys of [CLOCKS] into fields,
 * and checks the clocks, the cloud settings and the time zone keys. Program ends and completion
 * signals are counted by the closures given to the wizard and to the selection object.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "app/clsSelection.h"
#include "app/startup.h"
#include "settings/first_run.h"
#include "settings/ini_access.h"
#include "settings/scrambler.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "support/recording_neighbours.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "windows/wizard/frmWizard.h"

namespace {

using kl::windows::wizard::frmWizard;

// A consumer key of the cloud service's form: 36 characters.
const QString ConsumerKey = "0f6e2a1c-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

// The wizard over a new installation: the first-run settings file has just been written.
class FrmWizardTest : public ::testing::Test {
public:
    FrmWizardTest() {
        // These calls run in this order, so the wizard opens over a settings file already written
        // and loaded.
        kl::app::blnAppInit(app);
        EXPECT_TRUE(kl::settings::blnCheckDirectoryExistence(app));
        EXPECT_TRUE(kl::settings::blnReadIniFiles(app));
    }
    ~FrmWizardTest() override { delete wizard.data(); }

    void open() {
        // The closure counts how often the wizard ends the program.
        wizard = new frmWizard(app, neighbours, [this] { ++programEnds; });
        QObject::connect(&selection, &kl::app::clsSelection::psubSelCallback,
                         [this] { ++doneSignals; });
        // Passing SettingsFileCreatedThisRun lets the wizard tell a file written by this run from
        // one kept from an earlier start, which decides what Cancel removes.
        wizard->psubFormInit(nullptr, &selection, app.SettingsFileCreatedThisRun);
        wizard->resize(900, 600);
        wizard->show();
    }

    template <typename Widget = QWidget> Widget* control(const QString& name) const {
        auto* widget = wizard->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void next() { control<QAbstractButton>("cmdSetupNext")->click(); }
    void back() { control<QAbstractButton>("cmdSetupBack")->click(); }
    void choose(const QString& option) {
        auto* button = control<QAbstractButton>(option);
        // The ASSERT returns from this helper only, so the test carries on after a hidden option
        // has failed.
        ASSERT_TRUE(button->isVisible()) << option.toStdString();
        button->click();
    }
    void pick(const QString& combo, const QString& text) {
        auto* box = control<QComboBox>(combo);
        box->setCurrentIndex(box->findText(text));
        // setCurrentIndex alone does not emit activated, which Qt raises only for a user's choice,
        // so the helper emits it to run the wizard's handler.
        emit box->activated(box->currentIndex());
    }
    void pickRow(const QString& combo, int row) {
        auto* box = control<QComboBox>(combo);
        box->setCurrentIndex(row);
        emit box->activated(row);
    }
    void type(const QString& field, const QString& text) {
        auto* box = control<QLineEdit>(field);
        // Clearing first and typing key by key makes the box receive the text as keyboard input,
        // as a user's typing would.
        box->clear();
        QTest::keyClicks(box, text);
    }
    QString question() const { return control<QLabel>("lblBigSetupText")->text(); }
    QString stepTitle() const { return control<QGroupBox>("frameCentre")->title(); }

    // Steps 0 to 3 with no automatic updates and the second zone for the computer.
    void answerUpToTheCloudQuestion() {
        next();
        choose("optAutoDLSUpdate(1)");
        next();
        // Row 1 of the zone combo is what the first test later finds stored as LocalTimeZone "1".
        pickRow("cmbSetupTimeZone", 1);
        next();
        ASSERT_EQ(wizard->wizardStep(), 3);
    }
    void linkTheCloud() {
        choose("optYesNoSetup(0)");
        next();
        // The blanks around the key are typed too; the cloud test expects the key stored without
        // them.
        type("txtConsumerKey", "  " + ConsumerKey + "  ");
        next();
        pick("cboAPI_Mode", "Cloud Mode");
        next();
        ASSERT_EQ(wizard->wizardStep(), 6);
    }
    // Opens the wizard and answers up to the connection question of a first terminal of
    // `model`, without the cloud.
    void toConnectionStep(const QString& model) {
        open();
        answerUpToTheCloudQuestion();
        choose("optYesNoSetup(1)");
        next();
        choose("optYesNoSetup(0)");
        next();
        // The model is picked at step 7, and the two steps after it are passed with what they
        // hold, reaching the connection step 10.
        pick("cmbModel", model);
        next();
        next();
        next();
        ASSERT_EQ(wizard->wizardStep(), 10);
    }
    // Steps 7 to 14 for one terminal on TCP/IP.
    void addTcpTerminal(const QString& name, const QString& ip) {
        pick("cmbModel", "Tempovant VQ & R5-Series");
        next();
        type("txtNewClockName", name);
        next();
        // Step 9 is passed with what it holds; option 0 of the network type is TCP/IP.
        next();
        choose("optNewClockNetworkType(0)");
        next();
        type("txtNewClockIPaddress", ip);
        next();
        ASSERT_EQ(wizard->wizardStep(), 14);
    }

    // The values of the non-empty "Clock<n>" keys of [CLOCKS], split into their fields.
    QMap<QString, QStringList> storedClocks() const {
        QMap<QString, QStringList> clocks;
        bool inClocks = false;
        for (const QString& line :
             QString::fromLatin1(folder.readFile("KVDClock.ini")).split("\r\n")) {
            // A section header switches the scan on only for [CLOCKS]; keys with an empty value
            // are skipped.
            if (line.startsWith('['))
                inClocks = line == "[CLOCKS]";
            else if (inClocks && line.startsWith("Clock") && !line.section('=', 1).isEmpty())
                clocks[line.section('=', 0, 0)] = line.section('=', 1).split(',');
        }
        // QMap keeps its keys sorted, so keys() lists Clock0 before Clock1.
        return clocks;
    }
    QString iniValue(const QString& key) const {
        for (const QString& line :
             QString::fromLatin1(folder.readFile("KVDClock.ini")).split("\r\n")) {
            // The first line in any section whose key matches without regard to case wins.
            if (line.section('=', 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.section('=', 1).trimmed();
        }
        return {};
    }

    kl::test::TempProgramFolder folder;
    kl::test::ScriptedDialogs dialogs;
    kl::test::RecordingNeighbours neighbours;
    kl::state::AppContext app;
    kl::app::clsSelection selection;
    QPointer<frmWizard> wizard;
    int programEnds = 0;
    int doneSignals = 0;
};

// Fields of a stored clock line.
enum Field {
    // Positions in the comma-separated clock line; the values skip 2, 8, 9 and 14, which the tests
    // do not check.
    Site,
    Clock,
    Letter = 3,
    Timeout,
    Address,
    Phone,
    CommPort,
    Zone = 10,
    Name,
    Family,
    Host,
    RemotePort = 15
};

TEST_F(FrmWizardTest, TwoTerminalsWithoutTheCloudAreStoredAsClock0AndClock1) {
    open();
    answerUpToTheCloudQuestion();
    EXPECT_EQ(stepTitle(), "Step 4 of 12");
    choose("optYesNoSetup(1)");
    next();
    ASSERT_EQ(wizard->wizardStep(), 6);
    // Step 6 is titled Step 5 because steps 4 and 5 belong to the cloud and are skipped when it is
    // declined.
    EXPECT_EQ(stepTitle(), "Step 5 of 12") << "numbered as shown, the cloud's steps left out";
    choose("optYesNoSetup(0)");
    next();
    EXPECT_TRUE(question().endsWith("model being configured."));
    addTcpTerminal("Front door", "127.0.0.1");
    EXPECT_EQ(stepTitle(), "Step 11 of 12");
    EXPECT_TRUE(question().startsWith("Setup of time clock terminal #1 is complete!"));
    choose("optAnotherClock(0)");
    next();
    addTcpTerminal("Back door", "10.0.0.2");
    EXPECT_TRUE(question().startsWith("Setup of time clock terminal #2 is complete!"));
    choose("optAnotherClock(1)");
    next();
    // After "no" to another clock the wizard reaches step 16, where Next reads Done.
    ASSERT_EQ(wizard->wizardStep(), 16);
    EXPECT_EQ(control<QAbstractButton>("cmdSetupNext")->text(), "Done");
    next();

    EXPECT_EQ(doneSignals, 1);
    EXPECT_EQ(app.ClockTable.size(), 2u);
    const auto clocks = storedClocks();
    ASSERT_EQ(clocks.keys(), QStringList({"Clock0", "Clock1"}));
    const QStringList front = clocks["Clock0"];
    const QStringList backDoor = clocks["Clock1"];
    EXPECT_EQ(front[Site], "1");
    EXPECT_EQ(front[Clock], "1");
    // Each terminal gets the next clock number, 1 then 2.
    EXPECT_EQ(backDoor[Clock], "2") << "each clock has an address of its own";
    EXPECT_EQ(front[Letter], "N");
    EXPECT_EQ(front[Timeout], "10");
    EXPECT_EQ(front[Address], "127.0.0.1");
    EXPECT_EQ(backDoor[Address], "10.0.0.2");
    EXPECT_EQ(front[Phone], "NA");
    EXPECT_EQ(front[CommPort], "NA");
    EXPECT_EQ(front[Zone], "1");
    EXPECT_EQ(front[Name], "Front door");
    EXPECT_EQ(backDoor[Name], "Back door");
    EXPECT_EQ(front[Family], "0");
    EXPECT_EQ(front[Host], "NA");
    EXPECT_EQ(front[RemotePort], "3001");
    // Method "0" comes from choosing option 1 of the automatic update question at step 1.
    EXPECT_EQ(iniValue("LocalTimeZone"), "1");
    EXPECT_EQ(iniValue("TimeZoneUpdateMethod"), "0");
    EXPECT_FALSE(app.ExtDbSettings.Enabled);
}

TEST_F(FrmWizardTest, AutomaticUpdatesRunTheUpdateAndStoreTheMethod) {
    open();
    next();
    choose("optAutoDLSUpdate(0)");
    next();
    EXPECT_EQ(wizard->wizardStep(), 2);
    // Option 0 asks the neighbour for the automatic update, stores method 1 and a non-empty done
    // key, and fills the zone combo with the whole table.
    EXPECT_EQ(neighbours.calls, QStringList({"subAutoTimeZoneUpdate"}));
    EXPECT_EQ(iniValue("TimeZoneUpdateMethod"), "1");
    EXPECT_FALSE(iniValue("TimeZoneUpdateDone").isEmpty());
    EXPECT_EQ(control<QComboBox>("cmbSetupTimeZone")->count(), int(app.TimeZoneTable.size()));
}

TEST_F(FrmWizardTest, CloudLinkStoresTheCloudClockFirstAndTheCommandProfile) {
    open();
    answerUpToTheCloudQuestion();
    linkTheCloud();
    // The key box hides what is typed.
    EXPECT_EQ(control<QLineEdit>("txtConsumerKey")->echoMode(), QLineEdit::Password);
    choose("optYesNoSetup(0)");
    next();
    pick("cmbModel", "Tempovant VQ & R5-Series");
    next();
    EXPECT_TRUE(question().endsWith("for time clock terminal # 1"));
    type("txtNewClockName", "Gate");
    next();
    next();
    choose("optNewClockNetworkType(0)");
    next();
    type("txtNewClockIPaddress", "10.0.0.9");
    next();
    choose("optAnotherClock(1)");
    next();
    next();

    EXPECT_TRUE(app.ExtDbSettings.Enabled);
    EXPECT_EQ(app.ExtDbSettings.ConsumerKey, ConsumerKey);
    EXPECT_EQ(app.ExtDbSettings.APIMode, "1");
    EXPECT_EQ(app.ExtDbSettings.ConnectionType, "Tempovant Cloud APIv2");
    const auto clocks = storedClocks();
    ASSERT_EQ(clocks.keys(), QStringList({"Clock0", "Clock1"}));
    // The cloud clock is written first, ahead of the terminal entered after it, and has a clock
    // number of its own.
    const QStringList cloud = clocks["Clock0"];
    EXPECT_EQ(cloud[Name], "Tempovant Cloud");
    EXPECT_EQ(cloud[Family], "2");
    EXPECT_EQ(cloud[Address], "192.168.1.250");
    EXPECT_EQ(cloud[Zone], "1");
    EXPECT_EQ(cloud[RemotePort], "3001");
    EXPECT_EQ(clocks["Clock1"][Name], "Gate");
    EXPECT_NE(cloud[Clock], clocks["Clock1"][Clock]);
    // The Commands key is stored scrambled and is read back through strDecryptXOR with the
    // program's scrambler key.
    EXPECT_EQ(
        kl::settings::strDecryptXOR(app.reporter, app.keys.ScramblerKey, iniValue("Commands")),
        "0,T~1,T~2,T~3,T~4,T~5,T~6,F~7,T~8,F~9,F~10,T~11,F~12,F~13,T~14,F~15,F~16,T~17,"
        "F~18,T~19,T~20,T~21,T~22,T~23,T~24,T~25,F");
    EXPECT_FALSE(folder.readFile("KVDClock.ini").contains("key-123"));
    EXPECT_FALSE(folder.auditLog().contains("key-123"));
}

TEST_F(FrmWizardTest, NoToTheCloudAfterAPassWithItRemovesTheCloudClock) {
    open();
    answerUpToTheCloudQuestion();
    linkTheCloud();
    // Back from step 6 returns to step 3, skipping over the two cloud steps.
    back();
    ASSERT_EQ(wizard->wizardStep(), 3);
    choose("optYesNoSetup(1)");
    next();
    choose("optYesNoSetup(1)");
    next();
    // Answering no to the cloud this time removes the cloud clock stored on the first pass and
    // turns the cloud off.
    next();
    EXPECT_FALSE(app.ExtDbSettings.Enabled);
    for (const QStringList& clock : storedClocks())
        EXPECT_NE(clock[Family], "2");
}

// The wizard takes a consumer key by the rule the Application Settings window saves it by: a
// key that window would refuse on every Save is refused here, and nothing of it is stored.
TEST_F(FrmWizardTest, AConsumerKeyIsTakenByTheApplicationSettingsRule) {
    open();
    answerUpToTheCloudQuestion();
    choose("optYesNoSetup(0)");
    next();
    ASSERT_EQ(wizard->wizardStep(), 4);
    // A 10-character key and a 37-character key are each refused with the same box, leaving the
    // wizard on step 4.
    for (const QString& bad : {QString("0123456789"), ConsumerKey + "0"}) {
        type("txtConsumerKey", bad);
        next();
        EXPECT_EQ(wizard->wizardStep(), 4) << bad.toStdString();
    }
    ASSERT_EQ(dialogs.asked().size(), 2u);
    EXPECT_EQ(dialogs.asked()[0].text, "Valid Consumer Key is required");
    EXPECT_EQ(dialogs.asked()[0].title, "Consumer Key ERROR");
    // Nothing of a refused key reaches the settings; only the accepted 36-character key does.
    EXPECT_EQ(app.ExtDbSettings.ConsumerKey, "");
    type("txtConsumerKey", ConsumerKey);
    next();
    EXPECT_EQ(wizard->wizardStep(), 5);
    EXPECT_EQ(app.ExtDbSettings.ConsumerKey, ConsumerKey);
}

TEST_F(FrmWizardTest, AddressCheckRefusesWhatIsNoAddress) {
    toConnectionStep("Tempovant VQ & R5-Series");
    choose("optNewClockNetworkType(0)");
    next();
    // Too few parts, too many parts and empty parts are all refused, each with its own box, and
    // the wizard stays on step 11.
    for (const char* bad : {"192.168.1", "10.0.0.1.5", "..."}) {
        type("txtNewClockIPaddress", bad);
        next();
        EXPECT_EQ(wizard->wizardStep(), 11) << bad;
    }
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[0].text, "Please enter a valid IP address.");
    EXPECT_EQ(dialogs.asked()[0].title, "IP Address ERROR");
}

TEST_F(FrmWizardTest, SerialTerminalOnTheThirdPortAndBackOnItsLastStepStoresItOnce) {
    toConnectionStep("Tempovant VQ & R5-Series");
    // Option 1 is the serial connection, which goes on to the port step 13.
    choose("optNewClockNetworkType(1)");
    next();
    ASSERT_EQ(wizard->wizardStep(), 13);
    // Row 2 of the port combo is stored as port "3", along with the "S" letter and "NA" for the
    // address.
    pickRow("cmbModemPort", 2);
    next();
    // Back on the last step keeps the wizard on step 14 and does not store the terminal a second
    // time.
    back();
    EXPECT_EQ(wizard->wizardStep(), 14);
    ASSERT_EQ(app.ClockTable.size(), 1u);
    const QStringList serial = storedClocks()["Clock0"];
    EXPECT_EQ(serial[CommPort], "3");
    EXPECT_EQ(serial[Letter], "S");
    EXPECT_EQ(serial[Address], "NA");
}

TEST_F(FrmWizardTest, SerialIsOfferedOnlyForTheVqAndR5Series) {
    toConnectionStep("Tempovant R7-Series");
    // The R7-Series hides option 1 and offers option 4.
    EXPECT_FALSE(control("optNewClockNetworkType(1)")->isVisible());
    EXPECT_TRUE(control("optNewClockNetworkType(4)")->isVisible());
}

TEST_F(FrmWizardTest, CancelOnTheFirstStepAsksAndTakesAwayOnlyTheFileThisRunWrote) {
    open();
    dialogs.queueAnswer(kl::platform::MsgBoxAnswer::No);
    // Back on step 0 asks whether to cancel; No keeps both the wizard and the file.
    back();
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(QFile::exists(folder.filePath("KVDClock.ini")));
    dialogs.queueAnswer(kl::platform::MsgBoxAnswer::Yes);
    // Yes ends the program and deletes the settings file, because this run created it.
    back();
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(QFile::exists(folder.filePath("KVDClock.ini")));
}

TEST_F(FrmWizardTest, OnAConfiguredInstallationTheFileAndItsClocksStay) {
    // The wizard was completed on an earlier start; its clock happens to be 1.1 at the
    // first-run address.
    app.SettingsFileCreatedThisRun = false;
    // Marks the wizard as done in [DETAILS], so the file counts as a configured installation.
    kl::settings::subWriteIniFileItem(app, "DETAILS", kl::settings::SetupWizardPendingName, "False",
                                      kl::settings::kvdClockIniPath());
    ASSERT_EQ(app.ClockTable.size(), 1u);
    open();
    dialogs.queueAnswer(kl::platform::MsgBoxAnswer::Yes);
    // Cancelling here ends the program but keeps the file.
    back();
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(QFile::exists(folder.filePath("KVDClock.ini")));

    open();
    answerUpToTheCloudQuestion();
    linkTheCloud();
    // The earlier clock stays Clock0, and the cloud clock is added as Clock1 rather than taking
    // its place.
    EXPECT_EQ(storedClocks()["Clock0"][Address], "192.168.1.250");
    EXPECT_EQ(storedClocks()["Clock0"][Family], "0") << "the clock set up before stays";
    EXPECT_EQ(storedClocks()["Clock1"][Family], "2");
}

} // namespace
