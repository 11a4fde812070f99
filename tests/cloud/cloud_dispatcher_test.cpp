/*
 * Tests the cloud dispatcher through CloudFixture, where run(command) executes one command using
 * the settings in link. Results land in result, ran and link, and the simulator records each
 * request it receives. The cases cover which mode and command pairs fail or are skipped before any
 * request, and how the status poll reads its JSON reply. They also cover how the key is encoded
 * and kept out of the audit log, time-outs, and refusal of an unsigned server. Status texts carry
 * the fixed time 14:05:09 15/01/2025 used throughout.
 */
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud/cloud_fixture.h"
#include "support/generous_wait.h"

using namespace std::chrono_literals;

namespace {

using kl::test::CloudFixture;

// "failed at", the time and the 400 text run together with no separator between them.
const QString Failed400 =
    "API comms failed at 14:05:09 15/01/2025Error Code400 Bad Request. Check API documentation";

// Outside the two cloud modes, and where the command table says a command does not run,
// the call fails before any request and the dashboard reads the status 400.
TEST_F(CloudFixture, CommandsThatDoNotApplyFailWithoutARequest) {
    ASSERT_TRUE(startSim());
    link.ConsumerKey = "";
    const struct {
        const char* mode;
        const char* apiMode;
        qint16 command;
    } cases[] = {
        {"TempovantV2", "0", 0},
        {"Tempovant Cloud (Push)", "0", 100},
        {"Tempovant Cloud APIv1(Pull)", "0", 16},
        {"Tempovant Cloud APIv1(Pull)", "1", 24},
        {"Tempovant Cloud APIv2", "0", 20},
        {"Tempovant Cloud APIv2", "1", 22},
        {"Tempovant Cloud APIv2", "2", 23},
        {"Tempovant Cloud APIv2", "0", 55},
    };
    // Connected is set true before each call, so seeing it false afterwards shows the call itself
    // cleared it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.apiMode + " " + std::to_string(c.command));
        link.ConnectionType = c.mode;
        link.APIMode = c.apiMode;
        link.Connected = true;
        EXPECT_FALSE(run(c.command));
        EXPECT_EQ(result, "");
        EXPECT_FALSE(link.Connected);
        EXPECT_EQ(link.GetClockersStatus, Failed400);
    }
    // This is checked once after the loop: none of the eight cases reached the simulator.
    EXPECT_TRUE(sim.requests().isEmpty());
}

// A skip needs no server: it counts as success, sets the skip text, keeps Connected true and
// records a comms time.
TEST_F(CloudFixture, CommandsThatDoNotApplyHereAreSkippedAsASuccess) {
    const struct {
        const char* apiMode;
        qint16 command;
    } cases[] = {{"1", 0}, {"1", 24}, {"1", 7}, {"0", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.apiMode) + " " + std::to_string(c.command));
        link.APIMode = c.apiMode;
        EXPECT_TRUE(run(c.command));
        EXPECT_EQ(result, "Skipped command (not applicable to this device)");
        EXPECT_TRUE(link.Connected);
        EXPECT_EQ(link.GetClockersStatus, "API comms at 14:05:09 15/01/2025");
    }
}

TEST_F(CloudFixture, AnApiModeThatIsNoNumberIsReportedAndKeepsTheLastStatus) {
    // An APIMode that is not a number fails the call but leaves the status and Connected as they
    // were; the audit log names the function and the value.
    link.APIMode = "x";
    link.GetClockersStatus = "API comms at earlier";
    link.Connected = true;
    EXPECT_FALSE(run(0));
    EXPECT_EQ(link.GetClockersStatus, "API comms at earlier");
    EXPECT_TRUE(link.Connected);
    EXPECT_TRUE(auditLog().contains("basThisApp:blnTempovantCloudAPI")) << auditLog().toStdString();
    EXPECT_TRUE(auditLog().contains("APIMode \"x\""));
}

TEST_F(CloudFixture, ThePollAsksTheAccountStatusAndReadsThePendingClockings) {
    ASSERT_TRUE(startSim(R"({"pendingClockingRecords": 5})"));
    EXPECT_TRUE(run(0));
    EXPECT_EQ(result, "User Record(s) Available");
    // Five pending records set only clockingsPending; the other learned fields keep their empty
    // values.
    EXPECT_EQ(ran.learned.clockingsPending, true);
    EXPECT_EQ(ran.learned.templateRequired, false);
    EXPECT_EQ(ran.learned.justRegistered, false);
    EXPECT_EQ(ran.learned.templateType, "");
    EXPECT_TRUE(link.Connected);
    EXPECT_EQ(link.GetClockersStatus, "API comms at 14:05:09 15/01/2025");
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 1);
    // The key travels only as the API_key query parameter; the loop checks that no Authorization
    // header is sent.
    EXPECT_EQ(requests[0].requestLine, "GET /APIv2/rest/Account/GetStatus?API_key=K HTTP/1.1");
    for (const auto& header : requests[0].headers)
        EXPECT_NE(header.first.toLower(), "authorization");
}

// Each case starts its own simulator with a canned reply and calls runCommand directly, so a
// starting text can be passed in. The result is appended after ", ", so "Before" with two pending
// records becomes "Before, User Record(s) Available". A lower-case name or a non-zero string value
// still counts as pending.
TEST_F(CloudFixture, ThePollReadsEveryPendingValueAndKeepsTheResultTextGivenIn) {
    const struct {
        const char* reply;
        const char* given;
        const char* result;
        bool pending;
    } cases[] = {
        {R"({"PendingClockingRecords":0})", "", "No tasks pending", false},
        {R"({"PendingClockingRecords": 0 , "Other":"x"})", "", "No tasks pending", false},
        {R"({"pendingclockingrecords":"12:30"})", "", "User Record(s) Available", true},
        {R"({"PendingClockingRecords":2})", "Before", "Before, User Record(s) Available", true},
        // Read as JSON: a text that looks like a member is a text, an escaped name a name.
        {R"({"Note": "x,PendingClockingRecords:5", "PendingClockingRecords": 0})", "",
         "No tasks pending", false},
        {R"({"Pending\u0043lockingRecords": 3})", "", "User Record(s) Available", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        kl::test::CloudSim server;
        // The reply is embedded as a JSON string value, so its exact spacing and escapes reach the
        // dispatcher.
        ASSERT_TRUE(server.start(QJsonDocument(QJsonObject{{"statusReply", c.reply}}).toJson()))
            << server.failure().toStdString();
        link.APIEndPointURL = server.baseUrl();
        QString given = c.given;
        QString address;
        const kl::cloud::CloudCommandResult polled = cloud.runCommand(0, given, address);
        EXPECT_TRUE(polled.succeeded);
        EXPECT_EQ(given, c.result);
        EXPECT_EQ(polled.learned.clockingsPending, c.pending);
    }
}

TEST_F(CloudFixture, ARefusedKeyFailsThePollWithItsStatusText) {
    // The simulator accepts only "other", so the default key is refused. statusText holds the bare
    // 401 text, and the link status prefixes it with the failed-at time.
    ASSERT_TRUE(startSim(R"({"keys": ["other"]})"));
    EXPECT_FALSE(run(0));
    EXPECT_EQ(ran.learned.clockingsPending, false);
    EXPECT_EQ(ran.statusText, "Error Code401 Unauthorised. Check API Credentials");
    EXPECT_EQ(link.GetClockersStatus,
              "API comms failed at 14:05:09 15/01/2025Error Code401 Unauthorised. Check API "
              "Credentials");
}

// The key travels percent-encoded, so it can never add a parameter of its own; it never
// reaches the audit log, even when the request fails.
TEST_F(CloudFixture, TheKeyIsEncodedInTheQueryAndKeptOutOfTheLog) {
    // The key holds & and =. The first request is closed once by the fault and fails, and the
    // second succeeds. Its query shows & as %26 and = as %3D, and the audit log records the
    // failure without the key in either form.
    ASSERT_TRUE(startSim(R"({"keys": ["s&cret=1"], "faults": [{"close": true, "times": 1}]})"));
    link.ConsumerKey = "s&cret=1";
    EXPECT_FALSE(run(0));
    EXPECT_TRUE(run(0));
    const auto requests = sim.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].query, "API_key=s%26cret%3D1");
    EXPECT_TRUE(auditLog().contains("brought no answer")) << auditLog().toStdString();
    EXPECT_FALSE(auditLog().contains("s&cret")) << auditLog().toStdString();
    EXPECT_FALSE(auditLog().contains("s%26cret")) << auditLog().toStdString();
}

// A service that closes without a word or never answers gives the thread back within the
// client's time-outs, with the reason in the audit log.
TEST_F(CloudFixture, AServiceThatNeverAnswersEndsTheCallAtItsTimeout) {
    // The delayed answer comes long after the generous bound, so an end before it is the
    // time-out's.
    for (const char* fault : {R"({"close": true})", R"({"delayMs": 120000})"}) {
        SCOPED_TRACE(fault);
        // Each fault gets its own simulator so its request count starts at zero.
        kl::test::CloudSim server;
        ASSERT_TRUE(server.start(QByteArray(R"({"faults": [)") + fault + "]}"))
            << server.failure().toStdString();
        link.APIEndPointURL = server.baseUrl();
        QElapsedTimer took;
        took.start();
        EXPECT_FALSE(run(0));
        // Ending inside GenerousWait, far short of the 120-second delay, shows the client's own
        // time-out ended the call.
        EXPECT_LT(took.elapsed(), kl::test::GenerousWait.count());
        EXPECT_FALSE(link.Connected);
        EXPECT_EQ(server.requests().size(), 1);
    }
    EXPECT_TRUE(auditLog().contains("Cloud request GET https://127.0.0.1:"));
    EXPECT_TRUE(auditLog().contains("/APIv2/rest/Account/GetStatus brought no answer: "));
    EXPECT_TRUE(auditLog().contains("no answer within 2 s")) << auditLog().toStdString();
}

TEST_F(CloudFixture, AServerTheCaDidNotSignIsNeverTalkedTo) {
    ASSERT_TRUE(startSim());
    // The CA file named here did not sign the simulator's certificate, so the connection is
    // refused before any request reaches the simulator.
    qputenv("KESTRELINK_CA_FILE", QByteArray("/etc/ssl/certs/ca-certificates.crt"));
    EXPECT_FALSE(run(0));
    EXPECT_TRUE(sim.requests().isEmpty());
}

} // namespace
