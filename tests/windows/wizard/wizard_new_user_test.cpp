#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/startup.h"
#include "comms/command_line_exit.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "state/app_context.h"
#include "support/generous_wait.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_neighbours.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "timezone_update/time_zone_update.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace {

// The VQ and R5-series clocks listen on port 3001, which the wizard stores for them.
constexpr quint16 UsualClockPort = 3001;

// A first start in an empty program folder, as a new user meets it: the wizard opens by
// itself, sets up one clock (the simulator on its usual port) and the dashboard reaches it.
class WizardNewUserTest : public ::testing::Test {
public:
    template <typename Widget = QWidget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* name) { control<QAbstractButton>(name)->click(); }
    void next() { click("cmdSetupNext"); }
    void pick(const char* combo, const QString& text) {
        auto* box = control<QComboBox>(combo);
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    }
    void type(const char* field, const QString& text) {
        QTest::keyClicks(control<QLineEdit>(field), text);
    }
    void run(const QString& command) {
        auto* commands = control<QListWidget>("lstCommand");
        const auto items = commands->findItems(command, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << command.toStdString();
        commands->setCurrentItem(items.first());
        QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
    }

    // A command-line run on the program folder, as from cron before the window ever started:
    // the first-run clock is no clock of the site, so the run fails.
    void runStatusFromTheCommandLine() {
        kl::state::AppContext commandLine;
        kl::app::blnAppInit(commandLine);
        kl::app::blnReadSettingsAtStart(commandLine);
        kl::comms::CommsWiring wiring(commandLine, {});
        kl::comms::Dashboard unattended(commandLine, wiring, neighbours.ports());
        ASSERT_TRUE(unattended.Form_Load());
        EXPECT_EQ(unattended.runCommandLine("STATUS"), kl::comms::CommandLineExit::CommandFailed);
    }
    bool wizardDueAtTheNextStart() {
        kl::state::AppContext nextStart;
        kl::app::blnAppInit(nextStart);
        kl::app::blnReadSettingsAtStart(nextStart);
        return nextStart.FirstRunPending;
    }

    // Starts the program's window on the program folder as a start without arguments does.
    void startWindow() {
        kl::app::blnAppInit(app);
        kl::app::blnReadSettingsAtStart(app);
        comms = std::make_unique<kl::comms::CommsWiring>(app, kl::legacy::link::TransportOptions{});
        update = std::make_unique<kl::timezone_update::TimeZoneUpdate>(app);
        opener =
            std::make_unique<kl::windows::app_settings::SettingsWindowsOpener>(app, neighbours);
        opener->attachTimeZoneUpdate(*update);
        dashboard = std::make_unique<kl::comms::Dashboard>(
            app, *comms, kl::comms::DashboardPorts{neighbours, neighbours, neighbours, *opener});
        window = std::make_unique<kl::windows::MainWindow>(app);
        view = new kl::windows::frmComms(app, *dashboard, comms->engine());
        window->attachDashboard(*dashboard, view);
        opener->attach(*window, view);
        ASSERT_TRUE(dashboard->Form_Load());
        window->show();
        dashboard->startDashboardMode();
    }

    // Answers the wizard: automatic time-zone updates, Sydney, no cloud link, and one VQ or
    // R5-series clock "Reception" over TCP at 127.0.0.1.
    void setUpOneClock() {
        next();
        click("optAutoDLSUpdate(1)");
        next();
        pick("cmbSetupTimeZone", "(GMT+10:00) Sydney");
        next();
        click("optYesNoSetup(1)");
        next();
        click("optYesNoSetup(0)");
        next();
        pick("cmbModel", "Tempovant VQ & R5-Series");
        next();
        type("txtNewClockName", "Reception");
        next();
        next();
        click("optNewClockNetworkType(0)");
        next();
        type("txtNewClockIPaddress", "127.0.0.1");
        next();
        click("optAnotherClock(1)");
        next();
        next();
    }

    kl::test::TempProgramFolder folder;
    kl::test::ScriptedDialogs dialogs;
    kl::test::LegacyClockSim sim;
    kl::test::RecordingNeighbours neighbours;
    kl::state::AppContext app;
    std::unique_ptr<kl::comms::CommsWiring> comms;
    std::unique_ptr<kl::timezone_update::TimeZoneUpdate> update;
    std::unique_ptr<kl::windows::app_settings::SettingsWindowsOpener> opener;
    std::unique_ptr<kl::comms::Dashboard> dashboard;
    std::unique_ptr<kl::windows::MainWindow> window;
    kl::windows::frmComms* view = nullptr;
};

TEST_F(WizardNewUserTest, SetsUpOneClockAndTheDashboardReachesIt) {
    kl::test::SimLinks links;
    links.tcpPort = UsualClockPort;
    ASSERT_TRUE(sim.start({}, links)) << sim.errorText().toStdString();
    startWindow();

    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QWidget*>("frmWizard"), kl::test::GenerousWaitMs);
    EXPECT_FALSE(view->isVisible());
    setUpOneClock();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(dialogs.asked().empty());
    ASSERT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(app.ClockTable[0].ClockName, "Reception");

    run("Get Status");
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(sim.frames().first().code, "STA");
    EXPECT_EQ(sim.frames().first().site, "0001");
    EXPECT_EQ(sim.frames().first().clock, "0001");
}

// A command-line run on a fresh folder (as from cron on a machine the window never started on)
// writes the first-run settings; the first window start still opens the wizard, whose clock
// takes the place of the first-run placeholder, and once it is done the next start has no
// wizard.
TEST_F(WizardNewUserTest, TheFirstWindowStartAfterACommandLineRunStillOpensTheWizard) {
    runStatusFromTheCommandLine();
    ASSERT_TRUE(QFile::exists(folder.filePath("KVDClock.ini")));

    startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QWidget*>("frmWizard"), kl::test::GenerousWaitMs);
    setUpOneClock();
    ASSERT_EQ(app.ClockTable.size(), 1u);
    EXPECT_EQ(app.ClockTable[0].ClockName, "Reception");
    EXPECT_EQ(app.ClockTable[0].IPAddress, "127.0.0.1");

    EXPECT_FALSE(wizardDueAtTheNextStart());
}

// Leaving that wizard on its first step dismisses it: the command-line runs keep their
// settings file, and the next start opens no wizard.
TEST_F(WizardNewUserTest, LeavingTheWizardAfterACommandLineRunDismissesItForGood) {
    runStatusFromTheCommandLine();
    startWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QWidget*>("frmWizard"), kl::test::GenerousWaitMs);
    dialogs.queueAnswer(kl::platform::MsgBoxAnswer::Yes);
    click("cmdSetupBack");
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].text, "Leave the setup wizard and close Kestrelink?");
    EXPECT_TRUE(QFile::exists(folder.filePath("KVDClock.ini")));
    EXPECT_FALSE(wizardDueAtTheNextStart());
}

} // namespace
