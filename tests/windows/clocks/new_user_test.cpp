/*
 * Drives a whole first start offscreen. Program startup on an empty folder, the comms wiring, the
 * dashboard and the main window are assembled by hand. The test then clicks through Settings to
 * the clock settings, points the single default clock at the legacy clock simulator and runs Get
 * Version from the dashboard. The simulator is started first, since its port is typed into the
 * clock.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/startup.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "state/app_context.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_neighbours.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/clocks/frmTimeClockSettings.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace {

// A first start in an empty program folder, as a new user meets it: Settings opens the clock
// hub and its clock tile, the default clock is pointed at a clock (the simulator), and the
// dashboard reaches it.
class NewUserTest : public ::testing::Test {
public:
    // Looks a child up by object name anywhere under the main window; a missing one fails the test
    // with its name, but null is still returned.
    template <typename Widget = QWidget> Widget* control(const char* name) const {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Selects and deletes the field's text before typing, so the new text replaces it through real
    // key events.
    void type(const char* field, const QString& text) {
        auto* box = control<QLineEdit>(field);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    // Members are built in this order and destroyed in reverse, so the window goes before the app
    // context it was given.
    kl::test::TempProgramFolder folder;
    kl::test::ScriptedDialogs dialogs;
    kl::test::LegacyClockSim sim;
    kl::test::RecordingNeighbours neighbours;
    kl::state::AppContext app;
    std::unique_ptr<kl::windows::MainWindow> window;
};

TEST_F(NewUserTest, PointsTheFirstClockAtTheirClockAndReachesIt) {
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    kl::app::blnAppInit(app);
    kl::app::blnReadSettingsAtStart(app);
    kl::comms::CommsWiring comms(app, {});
    kl::windows::app_settings::SettingsWindowsOpener opener(app, neighbours);
    kl::comms::Dashboard dashboard(app, comms, {neighbours, neighbours, neighbours, opener});
    window = std::make_unique<kl::windows::MainWindow>(app);
    auto* view = new kl::windows::frmComms(app, dashboard, comms.engine());
    window->attachDashboard(dashboard, view);
    opener.attach(*window, view);
    ASSERT_TRUE(dashboard.Form_Load());
    window->show();

    QTest::mouseClick(control<QPushButton>("cmdMaintenance"), Qt::LeftButton);
    // The maintenance hub takes the place of the dashboard view until it is closed.
    ASSERT_FALSE(view->isVisible());
    QTest::mouseClick(control<QToolButton>("imgClockSettings"), Qt::LeftButton);
    auto* list = control<QListWidget>("lstTimeClocks");
    // An empty program folder starts with exactly one clock.
    ASSERT_EQ(list->count(), 1);
    list->setCurrentRow(0);
    type("txtIPadd", "127.0.0.1");
    type("txtRemoteIpPort", QString::number(sim.port()));
    QTest::mouseClick(control<QPushButton>("cmdSave"), Qt::LeftButton);
    QWidget* hub = control("frmMaintenance");
    QTest::mouseClick(hub->findChild<QPushButton*>("cmdCloseSettings"), Qt::LeftButton);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(dialogs.asked().empty());

    auto* commands = control<QListWidget>("lstCommand");
    const auto items = commands->findItems("Get Version", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    commands->setCurrentItem(items.first());
    QTest::mouseClick(control<QPushButton>("cmdStart"), Qt::LeftButton);
    // Waits for the first frame; its code VER is what Get Version sends.
    ASSERT_TRUE(sim.waitForFrames(1));
    EXPECT_EQ(sim.frames().first().code, "VER");
}

} // namespace
