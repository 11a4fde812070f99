#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_neighbours.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/frmComms.h"
#include "windows/main_window.h"

namespace {

// As a new user would: from the dashboard, Settings, then Application, give the primary
// export slot a format and another folder, Save, Close; the next download writes there.
class SettingsNewUserTest : public kl::test::AppSettingsFixture {
protected:
    QWidget* root() const override { return window.get(); }

    kl::test::LegacyClockSim sim;
    kl::test::RecordingNeighbours neighbours;
    std::unique_ptr<kl::windows::MainWindow> window;
};

TEST_F(SettingsNewUserTest, ADownloadWritesWhereTheApplicationSettingsSay) {
    ASSERT_TRUE(sim.start(R"({"clockings": ["0001.0001,I,1001,02/03/2026,08:00:00,,,,,,"]})"))
        << sim.errorText().toStdString();
    site.clocks << kl::test::tcpClock("1", "Front door", sim.port());
    start({{"TransFileFormat0=TXT", "TransFileFormat0=-"}});
    kl::comms::CommsWiring comms(app, {});
    kl::windows::app_settings::SettingsWindowsOpener opener(app, neighbours);
    kl::comms::Dashboard dashboard(app, comms, {neighbours, neighbours, neighbours, opener});
    window = std::make_unique<kl::windows::MainWindow>(app);
    auto* view = new kl::windows::frmComms(app, dashboard, comms.engine());
    window->attachDashboard(dashboard, view);
    opener.attach(*window, view);
    ASSERT_TRUE(dashboard.Form_Load());
    window->show();

    click("cmdMaintenance");
    ASSERT_FALSE(view->isVisible());
    click("imgSettings");
    EXPECT_FALSE(control("frmMaintenance")->isVisible());
    EXPECT_FALSE(control("txtBrowse0")->isVisible());
    pick("cmbFileType0", "TXT");
    QDir().mkpath(folder.filePath("Exports"));
    type("txtBrowse0", folder.filePath("Exports"));
    click("cmdSave");
    ASSERT_TRUE(control("frmMaintenance")->isVisible()) << boxes().join('\n').toStdString();
    QTest::mouseClick(control("frmMaintenance")->findChild<QPushButton*>("cmdCloseSettings"),
                      Qt::LeftButton);
    ASSERT_TRUE(view->isVisible());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();

    auto* commands = control<QListWidget>("lstCommand");
    const auto items = commands->findItems("Download Clockings", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    commands->setCurrentItem(items.first());
    click("cmdStart");
    EXPECT_TRUE(folder.readFile("Exports/Transactions.txt").contains("1001"));
}

} // namespace
