/*
 * Drives the dashboard's Start button against one cloud clock served by the simulator. startCloud
 * writes the site and loads it, and icons() recomputes the status icons from the application
 * state. The tests read the message log, those icons and the simulator's request count after each
 * click.
 */
#include "cloud/cloud_sim.h"
#include "comms/status_indicators.h"
#include "settings/scrambler.h"
#include "support/dashboard_fixture.h"

namespace {

using kl::test::DashboardFixture;

// A site with one clock served through the cloud, in Desktop Mode of version 2, pointed at
// the simulator with the key "K".
class CloudDashboard : public DashboardFixture {
protected:
    // The simulator must start first because the endpoint written into the settings is its
    // baseUrl. On failure it records the reason and returns false so the caller's ASSERT_TRUE
    // stops the test. writeSite must come before load.
    bool startCloud(const QByteArray& scenario) {
        if (!cloudSim.start(scenario)) {
            ADD_FAILURE() << cloudSim.failure().toStdString();
            return false;
        }
        kl::test::TestClock clock;
        clock.name = "Cloud";
        clock.family = kl::comms::DeviceFamily::Cloud;
        site.clocks << clock;
        site.commandProfile = "0,T";
        kl::app::AppContext scrambling;
        const QString key = kl::settings::strEncryptXOR(
            scrambling.reporter, kl::settings::KeyMaterial{}.ScramblerKey, "K");
        site.moreSections << "[EXTERNAL_DATABASE_DETAILS]"
                          << "Enabled=True"
                          << "ConnectionType=Tempovant Cloud APIv2"
                          << "APIMode=0"
                          << "APIEndPointURL=" + cloudSim.baseUrl() << "ConsumerKey=" + key;
        writeSite();
        return load();
    }

    // Each call fills a fresh StatusIcons through subSystemCheck, so it reflects the state at the
    // moment of the call.
    kl::comms::StatusIcons icons() {
        kl::comms::StatusIcons shown;
        kl::comms::subSystemCheck(app, shown);
        return shown;
    }

    kl::test::CloudSim cloudSim;
};

TEST_F(CloudDashboard, PollingACloudClockShowsItsPendingRecordsAndTheCloudIcon) {
    ASSERT_TRUE(startCloud(R"({"pendingClockingRecords": 3})"));
    // Before any poll, only the warning icon is expected.
    EXPECT_TRUE(icons().CloudWarning);

    dashboard->cmdStart_Click();
    EXPECT_TRUE(app.messageLog.text().contains("Tempovant Cloud API - User Record(s) Available"))
        << app.messageLog.text().toStdString();
    EXPECT_TRUE(icons().Cloud);
    EXPECT_FALSE(icons().CloudWarning);
    // One click of Start makes exactly one request to the simulator.
    EXPECT_EQ(cloudSim.requests().size(), 1);

    // The key is changed in the loaded settings, not in the file, so the next click sends a key
    // the simulator refuses with 401. The double spaces in the expected message are part of its
    // text.
    app.ExtDbSettings.ConsumerKey = "refused";
    dashboard->cmdStart_Click();
    EXPECT_TRUE(app.messageLog.text().contains(
        "Tempovant Cloud API  -  > Error Code401 Unauthorised. Check API Credentials"))
        << app.messageLog.text().toStdString();
    EXPECT_TRUE(icons().CloudWarning);
}

} // namespace
