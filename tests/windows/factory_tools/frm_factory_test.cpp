/*
 * Tests the factory settings window against a site of three clocks. One of the clocks is disabled,
 * so the list shows only two, in the layout chosen by cboSortTimeClocksBy. open() starts the
 * application settings with the `replace` pairs, builds the window with an optional command
 * runner, initialises it and shows it, so a test must set `replace` before calling it. Through the
 * runner, a test sees each command the window sends and the state of the controls while an action
 * runs. The last test builds the dashboard, main window and settings opener, and reaches the
 * window the way a person does.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "support/factory_tester_switch.h"
#include "support/recording_neighbours.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/factory_tools/frmFactory.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace {

using kl::model::CommandCode;
using kl::windows::factory_tools::frmFactory;

// Three clocks of site 1: Front door (1.1) and Back gate (1.2) enabled, Store (1.3) disabled.
class FrmFactoryTest : public kl::test::AppSettingsFixture {
protected:
    FrmFactoryTest() {
        // The clocks must be added before open() calls start(). The third one is created disabled.
        site.clocks << kl::test::tcpClock("1", "Front door", 4001)
                    << kl::test::tcpClock("2", "Back gate", 4002)
                    << kl::test::tcpClock("3", "Store", 4003, false);
    }
    // A QPointer is null once the window has been destroyed elsewhere, and deleting null does
    // nothing, so this works whether or not a test closed the window.
    ~FrmFactoryTest() override { delete window.data(); }

    void open(kl::settings_tools::ClockCommandRunner runner = {}) {
        start(replace);
        window = new frmFactory(app, std::move(runner));
        window->psubFormInit(nullptr);
        window->show();
    }
    QWidget* root() const override { return window; }
    QStringList entries() const {
        QStringList texts;
        auto* list = control<QListWidget>("lstTimeClocks");
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }

    QList<std::pair<QString, QString>> replace;
    QPointer<frmFactory> window;
};

TEST_F(FrmFactoryTest, ListsEnabledClocksInTheChosenLayout) {
    open();
    EXPECT_EQ(window->windowTitle(), "Users");
    EXPECT_EQ(control<QLabel>("lblHeading")->text(), "Factory Settings");
    // Each entry reads: status text, a space, then the label. A clock without a status therefore
    // starts with a space, and in this layout the entries are ordered by name.
    EXPECT_EQ(entries(), QStringList({" Back gate (127.0.0.1)", " Front door (127.0.0.1)"}));
    pick("cboSortTimeClocksBy", "Site.Clock");
    EXPECT_EQ(entries(), QStringList({" 1.1 (Front door)", " 1.2 (Back gate)"}));
    EXPECT_EQ(control<QListWidget>("lstTimeClocks")->currentRow(), -1);
}

TEST_F(FrmFactoryTest, TicksSelectAllAndRefresh) {
    open();
    auto* list = control<QListWidget>("lstTimeClocks");
    // In the name layout, row 1 is Front door, which is the first clock of the working list, index
    // 0.
    list->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(window->workingList()[0].Selected);
    EXPECT_TRUE(window->anyClockSelected());

    click("cmdSelectALLTimeClocks");
    // The disabled clock is marked too, but stays unlisted; statuses show at the next fill.
    EXPECT_TRUE(window->workingList()[2].Selected);
    // The enabled Back gate gets a status of Pending; the disabled Store stays without one.
    EXPECT_EQ(window->workingList()[1].StatusText, "Pending");
    EXPECT_TRUE(window->workingList()[2].StatusText.isEmpty());
    pick("cboSortTimeClocksBy", "Site.Clock");
    EXPECT_EQ(entries(), QStringList({"Pending 1.1 (Front door)", "Pending 1.2 (Back gate)"}));

    click("cmdRefresh");
    EXPECT_EQ(entries(), QStringList({" 1.1 (Front door)", " 1.2 (Back gate)"}));
    EXPECT_FALSE(window->anyClockSelected());
}

// While an action runs, every button and the list are disabled and a second action started
// meanwhile (an event let through between two commands) does nothing.
TEST_F(FrmFactoryTest, OneActionAtATime) {
    QList<CommandCode> commands;
    QStringList disabled;
    // The runner is called once for each command. While the action runs, it records every control
    // that is disabled, then clicks cmdSetDDMMAccess to try to start a second action.
    open([&](qint16, CommandCode command) {
        commands << command;
        for (const char* name : {"cmdFirmwareUpload", "cmdSetModel", "cmdSetDDMMAccess",
                                 "cmdResetDDMMAccess", "cmdRefresh", "cmdCloseSettings"})
            if (!control<QPushButton>(name)->isEnabled())
                disabled << name;
        if (!control("lstTimeClocks")->isEnabled())
            disabled << "lstTimeClocks";
        control<QPushButton>("cmdSetDDMMAccess")->click();
        kl::model::CommandOutcome outcome;
        outcome.carriedOut = true;
        outcome.accepted = true;
        return outcome;
    });
    click("cmdSelectALLTimeClocks");
    click("cmdSetModel");

    // Model and reset on each enabled clock, nothing else.
    EXPECT_EQ(commands, (QList<CommandCode>{41, 5, 41, 5}));
    // Four commands, each finding six buttons and the list disabled: 4 × 7 = 28.
    EXPECT_EQ(disabled.size(), 28);
    EXPECT_EQ(window->workingList()[0].StatusText, "Model set OK");
    // When the action ends, the buttons are enabled again.
    EXPECT_TRUE(control<QPushButton>("cmdSetDDMMAccess")->isEnabled());
    EXPECT_FALSE(window->actionRunning());
}

// Opening the window leaves the employee file alone, also where the first export slot is
// KRONOS and an outside employee export waits.
TEST_F(FrmFactoryTest, OpeningNeverRewritesTheEmployeeFile) {
    // Applied by start() to the settings, so the first export slot is switched before the window
    // opens.
    replace = {{"TransFileFormat0=TXT", "TransFileFormat0=KRONOS"}};
    folder.writeFile("Data/Employee.txt", "****.****,1001,Ann\r\n");
    folder.writeFile("Data/TC-Employees.txt", "2002,Bob\r\n");
    open();
    EXPECT_EQ(folder.readFile("Data/Employee.txt"), "****.****,1001,Ann\r\n");
}

// As a factory tester would: from the dashboard, Settings, then Factory Tools.
TEST_F(FrmFactoryTest, TheHubsFactoryToolsTileOpensTheWindow) {
    kl::test::FactoryTesterSwitch factoryBuild(true);
    start();
    kl::test::RecordingNeighbours neighbours;
    // The dashboard is built on the neighbours and the opener. The main window then attaches the
    // dashboard with its view, and the opener is attached to both, before Form_Load runs.
    kl::comms::CommsWiring comms(app, {});
    kl::windows::app_settings::SettingsWindowsOpener opener(app, neighbours);
    kl::comms::Dashboard dashboard(app, comms, {neighbours, neighbours, neighbours, opener});
    kl::windows::MainWindow main(app);
    auto* view = new kl::windows::frmComms(app, dashboard, comms.engine());
    main.attachDashboard(dashboard, view);
    opener.attach(main, view);
    ASSERT_TRUE(dashboard.Form_Load());
    main.show();

    QTest::mouseClick(main.findChild<QAbstractButton*>("cmdMaintenance"), Qt::LeftButton);
    auto* hub = main.findChild<QWidget*>("frmMaintenance");
    ASSERT_TRUE(hub->findChild<QWidget*>("frameFactory")->isVisible());
    QTest::mouseClick(hub->findChild<QAbstractButton*>("imgFactoryTools"), Qt::LeftButton);

    auto* factory = main.findChild<frmFactory*>("frmFactory");
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->isVisible());
    EXPECT_FALSE(hub->isVisible());
    // Two entries, because the Store clock is disabled.
    EXPECT_EQ(factory->findChild<QListWidget*>("lstTimeClocks")->count(), 2);
    QTest::mouseClick(factory->findChild<QPushButton*>("cmdCloseSettings"), Qt::LeftButton);
    EXPECT_TRUE(hub->isVisible());
}

} // namespace
