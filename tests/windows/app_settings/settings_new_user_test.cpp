#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_neighbours.h"
#include "support/scoped_environment.h"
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

    // The dashboard over a site whose one clock, the simulator, holds one clocking and whose
    // primary export slot has no format; then Settings, Application.
    void openApplicationSettings() {
        ASSERT_TRUE(sim.start(R"({"clockings": ["0001.0001,I,1001,02/03/2026,08:00:00,,,,,,"]})"))
            << sim.errorText().toStdString();
        site.clocks << kl::test::tcpClock("1", "Front door", sim.port());
        start({{"TransFileFormat0=TXT", "TransFileFormat0=-"}});
        comms = std::make_unique<kl::comms::CommsWiring>(app, kl::legacy::link::TransportOptions{});
        opener =
            std::make_unique<kl::windows::app_settings::SettingsWindowsOpener>(app, neighbours);
        dashboard = std::make_unique<kl::comms::Dashboard>(
            app, *comms, kl::comms::DashboardPorts{neighbours, neighbours, neighbours, *opener});
        window = std::make_unique<kl::windows::MainWindow>(app);
        view = new kl::windows::frmComms(app, *dashboard, comms->engine());
        window->attachDashboard(*dashboard, view);
        opener->attach(*window, view);
        ASSERT_TRUE(dashboard->Form_Load());
        window->show();

        click("cmdMaintenance");
        ASSERT_FALSE(view->isVisible());
        click("imgSettings");
        EXPECT_FALSE(control("frmMaintenance")->isVisible());
        EXPECT_FALSE(control("txtBrowse0")->isVisible());
    }

    // Points the primary slot at the Exports folder with `format`, saves, closes the hub and
    // downloads the clockings from the dashboard.
    void saveAndDownload(const QString& format) {
        pick("cmbFileType0", format);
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
    }

    kl::test::LegacyClockSim sim;
    kl::test::RecordingNeighbours neighbours;
    std::unique_ptr<kl::comms::CommsWiring> comms;
    std::unique_ptr<kl::windows::app_settings::SettingsWindowsOpener> opener;
    std::unique_ptr<kl::comms::Dashboard> dashboard;
    std::unique_ptr<kl::windows::MainWindow> window;
    kl::windows::frmComms* view = nullptr;
};

TEST_F(SettingsNewUserTest, ADownloadWritesWhereTheApplicationSettingsSay) {
    openApplicationSettings();
    saveAndDownload("TXT");
    EXPECT_TRUE(folder.readFile("Exports/Transactions.txt").contains("1001"));
}

TEST_F(SettingsNewUserTest, TheFullFormatEditionOffersEveryFormatAndWritesTheChosenOne) {
    const kl::test::ScopedEnvironmentVariable fullFormats("KESTRELINK_FULL_EXPORT_FORMATS", "1");
    openApplicationSettings();
    auto* formats = control<QComboBox>("cmbFileType0");
    QStringList offered;
    for (int row = 0; row < formats->count(); ++row)
        offered << formats->itemText(row);
    // The list sorts its entries by text, whatever the case.
    EXPECT_EQ(offered, QStringList({"-", "ADP", "AMANO", "Ascender", "CSV", "Drake v1", "KRONOS",
                                    "MIZZISOFT", "PayGlobal", "Payroll Metrics", "RITEQ",
                                    "RITEQ v2", "SHIFTHARBOR", "TXT", "TXT (By Name)"}));
    saveAndDownload("CSV");
    EXPECT_TRUE(folder.readFile("Exports/Transactions.csv").contains("1001"));
    EXPECT_FALSE(QFile::exists(folder.filePath("Exports/Transactions.txt")));
}

} // namespace
