/*
 * Tests the maintenance hub: which tiles it shows, how they are captioned, what Close does inside
 * and after a re-sync hold, and what F1 does. The fixture installs a recording progress window,
 * then builds the hub with a recording starter, so tile clicks and progress requests are kept as
 * lists and no window opens. Each test calls start() before open(); the destructor deletes the hub
 * first and only then clears the progress window.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/clsSelection.h"
#include "support/factory_tester_switch.h"
#include "support/pinned_clock.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/frmMaintenance.h"

namespace {

using kl::windows::app_settings::frmMaintenance;
using kl::windows::app_settings::HubTile;

// Records the tiles asked for, opening nothing.
class RecordingStarter final : public kl::windows::app_settings::HubWindowStarter {
public:
    bool startWindow(HubTile tile, QWidget*) override {
        tiles << tile;
        return false;
    }
    QList<HubTile> tiles;
};

// Records what the shared progress window was asked to show.
class RecordingProgress final : public kl::base::ProgressWindow {
public:
    bool subFormStartProgress(const QString& caption, const QString& topic, const QString& info,
                              bool showBar, bool showCancel, const QString& sizeWord) override {
        // Each request is kept as one '|'-joined string, with "bar" or "cancel" present only when
        // that flag is set; the re-sync wait reads "Time Clock Re-sync|Please
        // wait....||bar||SMALL": empty info, a bar, no cancel.
        started
            << QStringList{caption, topic, info, showBar ? "bar" : "", showCancel ? "cancel" : "",
                           sizeWord}
                   .join('|');
        return true;
    }
    void subFormProgressUpdate(const QString&, const QString&, const QString&, bool, bool, qint32,
                               qint32) override {}
    void subFormCloseProgress() override {}
    bool pblnCancelSelMade() const override { return false; }
    QStringList started;
};

class FrmMaintenanceTest : public kl::test::AppSettingsFixture {
protected:
    ~FrmMaintenanceTest() override {
        // Deleting through the QPointer does nothing if the hub has already deleted itself.
        delete hub.data();
        // The app must not keep pointing at `progress`, which is destroyed with the fixture.
        app.setProgressWindow(nullptr);
    }
    void open() {
        app.setProgressWindow(&progress);
        // Counts each psubSelCallback, that is, each time the hub hands back to its caller.
        QObject::connect(&selection, &kl::app::clsSelection::psubSelCallback,
                         [this] { ++callbacks; });
        hub = new frmMaintenance(app, starter);
        hub->psubFormInit(nullptr, &selection);
        hub->show();
    }
    QWidget* root() const override { return hub; }
    // Visibility is judged relative to the hub, not to whether the hub's own window is on screen.
    bool shown(const char* tile) const { return control(tile)->isVisibleTo(hub); }

    RecordingStarter starter;
    RecordingProgress progress;
    kl::app::clsSelection selection;
    int callbacks = 0;
    QPointer<frmMaintenance> hub;
};

TEST_F(FrmMaintenanceTest, ShowsTheTilesTheSettingsAllow) {
    // Pins the standard build so the factory tile is expected hidden.
    kl::test::FactoryTesterSwitch standardBuild(false);
    start();
    open();
    // The mail tile shows with mail off too: its window is the only way to switch it on.
    for (const char* tile :
         {"frameAppSettings", "frameClockSettings", "frameRepeatSettings", "frameAuditLog",
          "frameEmail", "frameTimezoneSettings", "frameEmployees"})
        EXPECT_TRUE(shown(tile)) << tile;
    for (const char* tile : {"frameRegions", "frameWizard", "frameFactory"})
        EXPECT_FALSE(shown(tile)) << tile;
    click("imgSettings");
    click("imgClockSettings");
    // Clicks are recorded in order, one tile per click.
    EXPECT_EQ(starter.tiles, (QList{HubTile::ApplicationSettings, HubTile::TimeClockSettings}));
}

// Each tile reads as what it opens: its caption and its picture's tip, and no other words.
TEST_F(FrmMaintenanceTest, EachTileIsCaptionedByTheWindowItOpens) {
    start();
    open();
    auto* email = control<QGroupBox>("frameEmail");
    EXPECT_EQ(email->title(), "Event Notifications");
    EXPECT_EQ(control("imgEventSettings")->toolTip(),
              "Event Notification Settings (Email/SNMP/SMS)");
    for (const QGroupBox* tile : hub->findChildren<QGroupBox*>())
        EXPECT_TRUE(tile->findChildren<QLabel*>().isEmpty()) << tile->title().toStdString();
}

TEST_F(FrmMaintenanceTest, CloseSoonAfterADownloadReplyHandsBackOnceThenWaits) {
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    start();
    // The pinned clock reads 09:00, so the hold runs until 09:00:20 and the close falls inside it.
    app.run.ResyncHoldTime = kl::platform::Clock::now().addSecs(20);
    open();
    auto* close = control<QPushButton>("cmdCloseSettings");
    close->click();
    // The second click must not hand back again or start a second wait, so callbacks stays at 1.
    close->click();
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(app.settings.ResyncPending);
    EXPECT_EQ(progress.started, QStringList{"Time Clock Re-sync|Please wait....||bar||SMALL"});
    // The hub has left the open-forms list even while the re-sync is still pending.
    EXPECT_EQ(app.openForms.OpenFormCount(), 0);
}

TEST_F(FrmMaintenanceTest, CloseAfterTheHoldOpensNoWait) {
    kl::test::PinnedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    start();
    // The hold ended 31 seconds before the pinned time, so Close neither waits nor marks a re-sync
    // pending.
    app.run.ResyncHoldTime = kl::platform::Clock::now().addSecs(-31);
    open();
    click("cmdCloseSettings");
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(app.settings.ResyncPending);
    EXPECT_TRUE(progress.started.isEmpty());
}

TEST_F(FrmMaintenanceTest, F1OpensItsHelpTopic) {
    start();
    open();
    // F1 reaches the window the user works in, which is the active one.
    hub->activateWindow();
    // A key click only reaches the active window, so the test waits until the hub is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(hub));
    QTest::keyClick(control("imgAudit"), Qt::Key_F1);
    // No help window here: the attempt on the hub's page is logged.
    EXPECT_TRUE(auditLog().contains("No help window is available to show ./settings.html"))
        << auditLog().toStdString();
    // 1900 is the topic the hub reports for its own help page.
    EXPECT_EQ(hub->helpTopic(), 1900);
}

} // namespace
