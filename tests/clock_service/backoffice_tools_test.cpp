/*
 * Drives the backoffice asset tools and the serial lookup against a local cloud simulator. It
 * checks the message boxes they raise and the requests the simulator records. The fixture sets the
 * backoffice credentials when it is built. Each test then starts the simulator with a JSON
 * scenario and, for the asset registry, points the endpoint at it, all before calling a tool.
 * ScriptedDialogs captures every box, and lastBox joins the newest box's title and text for
 * comparison.
 */
#include <gtest/gtest.h>

#include <QJsonArray>

#include "clock_service/backoffice_tools.h"
#include "cloud/backoffice_asset_api.h"
#include "cloud/cloud_sim.h"
#include "state/app_context.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"
#include "support/test_family_services.h"

namespace kl::test {
namespace {

using namespace clock_service;

// The asset tools of a program in a folder of its own against the simulator's registry, with
// the user "U" and the password "P", the clock pinned and scripted dialogs.
class BackofficeTools : public ::testing::Test {
protected:
    BackofficeTools() {
        app.ExtDbSettings.CloudBackofficeUsername = "U";
        app.ExtDbSettings.CloudBackofficePassword = "P";
    }

    // Turns a simulator start failure into a test failure and returns false, so callers can ASSERT
    // on the result.
    bool startSim(const QByteArray& scenario) {
        if (!sim.start(scenario)) {
            ADD_FAILURE() << sim.failure().toStdString();
            return false;
        }
        return true;
    }

    // Unlike startSim, this also points the backoffice endpoint at the simulator; the lookup tests
    // set their own endpoint instead.
    bool startRegistry(const QByteArray& scenario) {
        if (!startSim(scenario))
            return false;
        app.ExtDbSettings.CloudBackofficeAPIEndpointURL = sim.baseUrl();
        return true;
    }

    // Needs at least one captured box, because back() on an empty list is undefined.
    QString lastBox() const {
        const auto& asked = dialogs.asked().back();
        return asked.title + ": " + asked.text;
    }

    TempProgramFolder folder;
    PinnedClock pinned{QDateTime(QDate(2025, 1, 15), QTime(14, 5, 9))};
    ScriptedDialogs dialogs;
    CloudSim sim;
    state::AppContext app;
    // Members are built in declaration order: family takes app, and backoffice takes family's
    // services and app's settings. The order of app, family and backoffice must therefore stay as
    // written.
    kl::test::TestFamilyServices family{app};
    cloud::BackofficeAssetApi backoffice{
        family.services(), app.ExtDbSettings, {std::chrono::seconds(2), std::chrono::seconds(2)}};
};

// The box shows "Success" followed by one labelled CRLF-ended line per field, in an OK-only
// information style.
TEST_F(BackofficeTools, GetAssetShowsTheRegistrysRecord) {
    ASSERT_TRUE(startRegistry(R"({"assets": {"SN1": {"TradingName": "Acme", "Model": "VF7",
        "SerialNumber": "SN1", "FirmwareVersion": "1.2", "MAC": "00-11",
        "WarrantyExpires": "2027-01-31", "Notes": "spare"}}})"));
    cmdGetAssetInfo_Click(backoffice, "SN1");
    EXPECT_EQ(lastBox(), "Backoffice Asset profile!: Success\r\n\r\nTrading name: Acme\r\n"
                         "Model: VF7\r\nFirmware version: 1.2\r\nMAC: 00-11\r\n"
                         "WarrantyExpires: 2027-01-31\r\nNotes: spare\r\n");
    EXPECT_EQ(dialogs.asked().back().style,
              platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Information);
}

// An unknown serial and a wrong password produce the same failure text, but the get tool's title
// starts with "Test" and the set tool's does not.
TEST_F(BackofficeTools, AnUnknownSerialOrRefusedLoginShowsTheFailureBox) {
    ASSERT_TRUE(startRegistry(R"({"assets": {}})"));
    cmdGetAssetInfo_Click(backoffice, "SN2");
    EXPECT_EQ(lastBox(), "Test Cloud backoffice API credentials failed!: Failed!\r\n");
    app.ExtDbSettings.CloudBackofficePassword = "wrong";
    cmdSetAssetInfo_Click(backoffice, "SN2");
    EXPECT_EQ(lastBox(), "Cloud backoffice API credentials failed!: Failed!\r\n");
}

// A serial made only of blanks counts as empty, and both tools stop before any request reaches the
// simulator.
TEST_F(BackofficeTools, ABlankSerialIsRequiredAndSendsNothing) {
    ASSERT_TRUE(startRegistry("{}"));
    for (const QString serial : {"", "   "}) {
        cmdGetAssetInfo_Click(backoffice, serial);
        EXPECT_EQ(lastBox(), "Steady on fella!: Serial# is required!");
        cmdSetAssetInfo_Click(backoffice, serial);
        EXPECT_EQ(lastBox(), "Steady on fella!: Serial# is required!");
    }
    EXPECT_TRUE(sim.requests().isEmpty());
}

// Set posts the record that the previous get read, so get must run first; the simulator keeps
// posted records under postedAssets.
TEST_F(BackofficeTools, SetAssetPostsTheRecordLastRead) {
    ASSERT_TRUE(startRegistry(R"({"assets": {"SN1": {"Model": "VF7", "SerialNumber": "SN1"}}})"));
    cmdGetAssetInfo_Click(backoffice, "SN1");
    cmdSetAssetInfo_Click(backoffice, "SN1");
    EXPECT_TRUE(lastBox().startsWith("Backoffice Asset profile!: Success"))
        << lastBox().toStdString();
    const QJsonArray posted = sim.state()["postedAssets"].toArray();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].toObject()["SerialNumber"].toString(), "SN1");
    EXPECT_EQ(posted[0].toObject()["Model"].toString(), "VF7");
}

// The serial goes into the query encoded, so it cannot add keys of its own.
TEST_F(BackofficeTools, TheSerialLookupKnowsOnlyTheServicesSerials) {
    app.ExtDbSettings.ConsumerKey = "CK";
    app.ExtDbSettings.ConsumerSecrete = "CS";
    ASSERT_TRUE(startSim(R"({"tcdSerials": ["SN1"]})"));
    app.ExtDbSettings.APIEndPointURL = sim.baseUrl() + "/";
    EXPECT_TRUE(blnValidateTCD_SerialNumber_Click(app, "SN1"));
    EXPECT_FALSE(blnValidateTCD_SerialNumber_Click(app, "SN2"));
    EXPECT_FALSE(blnValidateTCD_SerialNumber_Click(app, "SN2&Param=SN1"));
    app.ExtDbSettings.ConsumerSecrete = "wrong";
    EXPECT_FALSE(blnValidateTCD_SerialNumber_Click(app, "SN1"));
    // Four lookups give four requests. The query carries secret, key and the serial as Param, and
    // the third request keeps the whole "SN2&Param=SN1" as one param value.
    const QList<CloudSimRequest> requests = sim.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].path, "/GetTCDSummary.aspx");
    EXPECT_EQ(requests[0].query, "&ConsumerSecrete=CS&ConsumerKey=CK&Param=SN1");
    EXPECT_EQ(requests[2].param, "SN2&Param=SN1");
}

// The key and secret travel in the lookup's query: an http:// address is refused, not asked.
TEST_F(BackofficeTools, TheSerialLookupIsNotSentToAnHttpAddress) {
    app.ExtDbSettings.ConsumerKey = "CK";
    app.ExtDbSettings.ConsumerSecrete = "CS";
    ASSERT_TRUE(startSim(R"({"tcdSerials": ["SN1"]})"));
    app.ExtDbSettings.APIEndPointURL = "http://127.0.0.1:" + QString::number(sim.port()) + "/";
    EXPECT_FALSE(blnValidateTCD_SerialNumber_Click(app, "SN1"));
    EXPECT_TRUE(sim.requests().isEmpty());
}

} // namespace
} // namespace kl::test
