/*
 * Tests how a subscription reply becomes the status and organisation records. It first parses text
 * directly, then goes through a fixture that serves a scripted reply and records the requests,
 * dialogs and link state. The fixture tests drive the API call with command 100, and also the
 * credentials test, checking the result text, the stored records, each dialog's title, text and
 * style, and the request line sent.
 */
#include <gtest/gtest.h>

#include "cloud/cloud_fixture.h"
#include "cloud/cloud_subscription.h"

using namespace kl::cloud;

namespace {

// The reply read from a text its caller fetched: an "Organisation" makes the status 200, and
// what is not there keeps the defaults.
TEST(SubDeconstructSubscription, ReadsTheReplyIntoTheRecords) {
    ApiStatusRecord status;
    CloudOrganisationRecord organisation;
    subDeconstructSubscription(
        R"({"Status":{"DateStamp":"2025-01-02","StatusCode":401,"Information":"Key expired"},
            "Organisation":{"TradingName":"A%20%26%20B","AccountHolder":"Pat","IsTrial":false,
                            "MaxTimeClocks":"4"}})",
        status, organisation);
    EXPECT_EQ(status.DateStamp, "2025-01-02");
    EXPECT_EQ(status.StatusCode, 200);
    // Information keeps the service's own text even though the status code was replaced.
    EXPECT_EQ(status.Information, "Key expired");
    EXPECT_EQ(organisation.TradingName, "A & B");
    EXPECT_EQ(organisation.AccountHolder, "Pat");
    EXPECT_EQ(organisation.SubscriptionExpires, "");
    EXPECT_EQ(organisation.MaxTimeClocks, 4);
    EXPECT_EQ(organisation.MaxLoginUsers, 0);
    EXPECT_FALSE(organisation.IsTrial);

    // With no Organisation, the status keeps the code sent, and the organisation record is reset
    // to its not-available values rather than keeping those of the first call.
    subDeconstructSubscription(R"({"Status":{"StatusCode":403,"Information":"Expired"}})", status,
                               organisation);
    EXPECT_EQ(status.StatusCode, 403);
    EXPECT_EQ(organisation.TradingName, "-Not Available-");
    EXPECT_EQ(organisation.MaxLoginUsers, 1);
    EXPECT_TRUE(organisation.IsTrial);

    // A reply that is not JSON gives status 400 and empties Information.
    subDeconstructSubscription("<html>Service Unavailable</html>", status, organisation);
    EXPECT_EQ(status.StatusCode, 400);
    EXPECT_EQ(status.Information, "");

    // A number beyond its field ends the reading there.
    subDeconstructSubscription(R"({"Organisation":{"AccountHolder":"Pat","GraceDays":40000,
                                   "MaxTimeClocks":9}})",
                               status, organisation);
    // AccountHolder, read before GraceDays, is kept. GraceDays and the later MaxTimeClocks keep
    // their reset values 0 and 1, so the 9 is never read.
    EXPECT_EQ(organisation.AccountHolder, "Pat");
    EXPECT_EQ(organisation.GraceDays, 0);
    EXPECT_EQ(organisation.MaxTimeClocks, 1);
}

} // namespace

namespace {

using kl::test::CloudFixture;

// Builds the simulator scenario for a subscription reply whose status code, information, trial
// flag and percent-encoded trading name vary. The other organisation fields are fixed, and the
// tests below check them.
QByteArray subscriptionScenario(int statusCode, const char* information, bool trial,
                                const char* tradingName = "A%20%26%20B") {
    return QString(R"({"subscription": {
        "Status": {"DateStamp": "2025-01-15", "StatusCode": %1, "Information": "%2"},
        "Organisation": {"TradingName": "%3", "AccountHolder": "Pat%20Owner",
                         "SubscriptionExpires": "2025-01-31", "GraceDays": 7,
                         "MaxLoginUsers": 3, "MaxTimeClocks": 2, "IsActive": true,
                         "IsTrial": %4}}})")
        .arg(statusCode)
        .arg(information, tradingName, trial ? "true" : "false")
        .toUtf8();
}

TEST_F(CloudFixture, AnOfflineOrganisationShowsItsNameInformationAndExpiry) {
    ASSERT_TRUE(startSim(subscriptionScenario(503, "Organisation offline", false)));
    QString address;
    // The result starts non-empty to show that the call appends its text after a comma instead of
    // replacing it.
    result = "Checked";
    EXPECT_TRUE(cloud.blnTempovantCloudAPI(100, result, address));
    // The reply's expiry 2025-01-31 is shown as 31/01/2025, and the parts are joined with CRLF.
    EXPECT_EQ(result, "Checked, Trading Name: A & B\r\nOrganisation offline\r\nExpiry Date: "
                      "31/01/2025");
    EXPECT_EQ(cloud.cloudApiStatus().StatusCode, 503);
    EXPECT_EQ(cloud.cloudOrganisation().AccountHolder, "Pat Owner");
    EXPECT_EQ(cloud.cloudOrganisation().MaxLoginUsers, 3);
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 1);
    // With an empty address, the request goes to the V2 GetSubscription path with the key K.
    EXPECT_EQ(requests[0].requestLine,
              "GET /APIv2/rest/Account/GetSubscription?API_key=K HTTP/1.1");
}

// The name is decoded once, as it is read: a "%" that belongs to it stays.
TEST_F(CloudFixture, TheTradingNameIsDecodedOnlyOnce) {
    ASSERT_TRUE(startSim(subscriptionScenario(503, "Offline", false, "50%2525%20Off")));
    EXPECT_TRUE(run(100));
    // The reply holds 50%2525%20Off, and one decoding gives 50%25 Off. A second decoding would
    // have turned the %25 into a bare %.
    EXPECT_TRUE(result.startsWith("Trading Name: 50%25 Off\r\n")) << result.toStdString();
}

TEST_F(CloudFixture, TheCredentialsTestShowsATrialAccountInOneBox) {
    ASSERT_TRUE(startSim(subscriptionScenario(200, "OK", true)));
    QString address;
    cloud.subTestCloudAPI(address);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].title, "Test API Credentials");
    // The success box uses style 64, while the failure boxes below use 16.
    EXPECT_EQ(dialogs.asked()[0].style, 64);
    EXPECT_EQ(dialogs.asked()[0].text,
              "Subscription OK\r\nTrading Name: A & B\r\nAccount Holder: Pat Owner\r\nExpires: "
              "2025-01-31\r\nMaxTimeClocks: 2\r\n\r\n*** TRIAL ACCOUNT ***");
    EXPECT_TRUE(link.Connected);
}

TEST_F(CloudFixture, TheCredentialsTestSaysWhyItFailed) {
    ASSERT_TRUE(startSim(subscriptionScenario(401, "Invalid API key", false)));
    QString address;
    cloud.subTestCloudAPI(address);
    // Port 1 on the loopback and plain http to the simulator's port both end in the endpoint
    // message, and neither adds a request to the simulator's single recorded one.
    QString unreachable = "https://127.0.0.1:1";
    cloud.subTestCloudAPI(unreachable);
    QString plainHttp = "http://127.0.0.1:" + QString::number(sim.port());
    cloud.subTestCloudAPI(plainHttp);
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[0].text, "Failed!\r\nInvalid API key");
    EXPECT_EQ(dialogs.asked()[0].style, 16);
    EXPECT_EQ(dialogs.asked()[1].text, "Failed!\r\nCheck API Endpoint URL!");
    EXPECT_EQ(dialogs.asked()[2].text, "Failed!\r\nCheck API Endpoint URL!");
    EXPECT_FALSE(link.Connected);
    EXPECT_EQ(sim.requests().size(), 1);
}

TEST_F(CloudFixture, TheVersionOneCheckReadsTheReplyOfTheAddressGiven) {
    ASSERT_TRUE(startSim(subscriptionScenario(503, "Offline", false)));
    // The APIv1 pull connection type switches the built path to APIv1.
    link.ConnectionType = "Tempovant Cloud APIv1(Pull)";
    EXPECT_TRUE(run(100));
    EXPECT_EQ(result, "Subscription OK"); // an organisation counts as 200
    // A full address given by the caller is fetched as it stands, with its extra Site parameter,
    // instead of a built one.
    QString address = sim.baseUrl() + "/APIv1/rest/Account/GetSubscription?API_key=K&Site=2";
    QString given;
    EXPECT_TRUE(cloud.blnTempovantCloudAPI(100, given, address));
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].requestLine,
              "GET /APIv1/rest/Account/GetSubscription?API_key=K HTTP/1.1");
    EXPECT_EQ(requests[1].query, "API_key=K&Site=2");
}

// A number beyond its field is a run-time failure: reported, and the dashboard keeps the
// record of the call before.
TEST_F(CloudFixture, ANumberTooLargeForItsFieldEndsTheCallReported) {
    ASSERT_TRUE(startSim(R"({"subscription": {"Status": {"StatusCode": 200},
                              "Organisation": {"MaxTimeClocks": 70000}}})"));
    link.GetClockersStatus = "API comms at earlier";
    EXPECT_FALSE(run(100));
    EXPECT_EQ(link.GetClockersStatus, "API comms at earlier");
    EXPECT_TRUE(auditLog().contains("Overflow")) << auditLog().toStdString();
}

} // namespace
