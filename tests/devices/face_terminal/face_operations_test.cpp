/*
 * Tests single terminal operations against the simulated terminal: setting the time and zone,
 * deleting a person, resetting, polling, and reading version, key, information and config. Each
 * test starts the terminal with a scenario of replies and injected faults, calls an operation with
 * a FaceCall from the fixture, and then checks four things: the return value, the FaceCall's
 * result text and accepted flag, the simulator's request journal, and the audit log.
 */
#include <QJsonDocument>

#include "devices/face_terminal/face_clockings.h"
#include "devices/face_terminal/face_device_operations.h"
#include "devices/face_terminal/face_device_reads.h"
#include "devices/face_terminal/face_terminal_fixture.h"

namespace kl::test {
namespace {

using namespace devices::face_terminal;

// The device information reply reused by several tests; its person count of 12 appears in the poll
// text.
const QJsonObject Information{
    {"version", "1.4"}, {"deviceKey", "84E0F42A"}, {"SDKVersion", "S2"}, {"personCount", 12}};

class FaceOperationsTest : public FaceTerminalTest {
protected:
    QStringList paths() const {
        QStringList found;
        for (const FaceRequest& request : sim->journal())
            found << request.path;
        return found;
    }

    UfaceReads reads;
};

// The port given to startTerminal carries setTime and the clockings download, while person delete
// and reset go to 8090. Every POST is sent as form-urlencoded even though its body is JSON.
TEST_F(FaceOperationsTest, EachRequestGoesToItsPort) {
    startTerminal({{"generate", 1}}, 18090);
    FaceCall c = call();
    EXPECT_TRUE(blnUface_SetDateTime(c));
    QList<UfaceClockingRecord> records;
    EXPECT_TRUE(blnUface_DownloadClockings(c, records, 0, 50));
    EXPECT_TRUE(blnUface_Delete_Person(c, "77"));
    EXPECT_TRUE(blnUface_ResetDevice(c, false));
    const QList<FaceRequest> journal = sim->journal();
    ASSERT_EQ(journal.size(), 4);
    EXPECT_EQ(journal[0].port, 18090);
    EXPECT_EQ(journal[0].path, "/setTime");
    EXPECT_EQ(journal[1].port, 18090);
    EXPECT_EQ(journal[2].port, 8090);
    EXPECT_EQ(journal[2].path, "/person/delete");
    EXPECT_EQ(journal[2].body, R"({"pass":"1234","id":"77"})");
    EXPECT_EQ(journal[3].port, 8090);
    EXPECT_EQ(journal[3].path, "/device/reset?");
    EXPECT_EQ(journal[3].body, R"({"pass":"1234","delete":"false"})");
    for (const FaceRequest& request : journal) {
        if (request.method == "POST") {
            EXPECT_TRUE(
                request.headers.contains({"Content-Type", "application/x-www-form-urlencoded"}));
        }
    }
}

// Both operations get 404. The reply line must be logged before the delete's failure line, which
// is checked by searching for it from the reply's position onward.
TEST_F(FaceOperationsTest, ARefusedPostLogsTheReplyThenTheFailureAndIsFalse) {
    const QJsonObject notFound{{"status", 404}, {"body", R"({"msg":"gone"})"}};
    startTerminal({{"faults", QJsonObject{{"POST /person/delete", notFound},
                                          {"POST /device/reset", notFound}}}});
    FaceCall c = call();
    EXPECT_FALSE(blnUface_Delete_Person(c, "77"));
    EXPECT_FALSE(blnUface_ResetDevice(c, true));
    EXPECT_FALSE(c.accepted);
    const QByteArray log = auditLog();
    const qsizetype reply = log.indexOf(R"(<<< 404 - {"msg":"gone"})");
    ASSERT_GE(reply, 0) << log.toStdString();
    EXPECT_GT(log.indexOf("blnUface_Delete_Person Failed! \r\n", reply), reply);
    EXPECT_TRUE(log.contains("blnUface_ResetDevice Failed! "));
}

// The fault applies only once, so the first call fails and the repeat succeeds. The timestamp is
// the fixture's time in whole seconds with "000" appended as milliseconds.
TEST_F(FaceOperationsTest, SetTimeSendsWholeSecondsAndTellsTheTerminalCodes) {
    startTerminal({{"faults", QJsonObject{{"POST /setTime",
                                           QJsonObject{{"code", "LAN_EXP-1001"}, {"times", 1}}}}}});
    FaceCall c = call();
    EXPECT_FALSE(blnUface_SetDateTime(c));
    // Its message "success" is no reason why it was not done.
    EXPECT_EQ(c.resultText, "The terminal did not carry it out: code LAN_EXP-1001");
    EXPECT_FALSE(c.accepted);
    const QJsonObject body = QJsonDocument::fromJson(sim->journal()[0].body).object();
    EXPECT_EQ(body["timestamp"].toString(),
              QString::number(QDateTime(QDate(2024, 9, 20), QTime(9, 0)).toSecsSinceEpoch()) +
                  "000");
    EXPECT_TRUE(blnUface_SetDateTime(c));
    EXPECT_TRUE(c.accepted);
}

// Unlike the delete above, a refused setTime logs the 500 reply but writes no "Failed!" line.
TEST_F(FaceOperationsTest, ARefusedSetTimeIsFalseWithoutAFailureLine) {
    startTerminal({{"faults", QJsonObject{{"POST /setTime", QJsonObject{{"status", 500}}}}}});
    FaceCall c = call();
    EXPECT_FALSE(blnUface_SetDateTime(c));
    EXPECT_TRUE(auditLog().contains("<<< 500 - "));
    EXPECT_FALSE(auditLog().contains("Failed!"));
}

// Setting zone and time fails whether either request returns a code that was not carried out or a
// body that is not JSON, and each case has its own result text.
TEST_F(FaceOperationsTest, SetTimeFailsWhenTheTerminalDidNotCarryItOut) {
    const QString NotCarriedOut = "The terminal did not carry it out: code LAN_EXP-1001";
    struct Case {
        const char* name;
        QString path;
        QJsonObject fault;
        QString resultText;
    };
    const QList<Case> cases{
        {"time not set", "POST /setTime", {{"code", "LAN_EXP-1001"}}, NotCarriedOut},
        {"zone not set", "POST /device/setTimeZone", {{"code", "LAN_EXP-1001"}}, NotCarriedOut},
        {"settings port not JSON",
         "POST /device/setTimeZone",
         {{"body", "<html>It works!</html>"}},
         "The terminal's answer could not be read"},
        {"clock port not JSON",
         "POST /setTime",
         {{"body", "<html>It works!</html>"}},
         "The terminal's answer could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startTerminal({{"faults", QJsonObject{{c.path, c.fault}}}});
        FaceCall setting = call();
        EXPECT_FALSE(blnUface_SetDateTimeAndTimezone(setting));
        EXPECT_EQ(setting.resultText, c.resultText);
    }
}

// The zone name matches without regard to case but must match whole. With a leading space there is
// no match, so nothing is sent and both the log and the result quote the name. Once the name
// matches, the zone is set before the time.
TEST_F(FaceOperationsTest, TheTimeZoneNameMustMatchWhole) {
    EXPECT_EQ(strFindUfaceTimeZone("sydney"), "Australia/Sydney");
    EXPECT_EQ(strFindUfaceTimeZone("Chatham Islands"), "Pacific/Fiji");
    EXPECT_EQ(strFindUfaceTimeZone(" Sydney"), "");
    startTerminal();
    family.timeZones[0].ZoneName = " Sydney";
    FaceCall c = call();
    EXPECT_FALSE(blnUface_SetDateTimeAndTimezone(c));
    EXPECT_TRUE(sim->journal().isEmpty());
    EXPECT_TRUE(auditLog().contains("no time zone for the profile \" Sydney\""));
    EXPECT_TRUE(c.resultText.contains("\" Sydney\""));
    family.timeZones[0].ZoneName = "sydney";
    EXPECT_TRUE(blnUface_SetDateTimeAndTimezone(c));
    EXPECT_TRUE(c.accepted);
    EXPECT_EQ(paths(), QStringList({"/device/setTimeZone", "/setTime"}));
    EXPECT_EQ(sim->journal()[0].body, R"({"pass":"1234","timeZone":"Australia/Sydney"})");
}

// The &, space and # in the password are percent-encoded in each query; the raw password must
// never appear in the audit log.
TEST_F(FaceOperationsTest, ThePasswordIsEncodedInQueriesAndNeverLogged) {
    clock.Password = "a&b #c";
    startTerminal({{"password", "a&b #c"}, {"information", Information}});
    FaceCall c = call();
    EXPECT_TRUE(blnUface_GetDeviceInformation(c, reads.UfaceInformation));
    QString pending;
    EXPECT_TRUE(blnUface_CheckIfClockings(c, pending));
    EXPECT_EQ(paths()[0], "/device/information?pass=a%26b%20%23c");
    EXPECT_TRUE(paths()[1].contains("&pass=a%26b%20%23c&startTime=0"));
    EXPECT_FALSE(auditLog().contains("a&b #c"));
}

// "Employees" is capitalized for many and "employee" is lowercase for one. "Pending clockings"
// appears only when records exist, and clockingsPending holds true or false accordingly.
TEST_F(FaceOperationsTest, PollTexts) {
    struct Case {
        int persons;
        int records;
        QString text;
    };
    for (const Case& c : QList<Case>{{12, 2, "Poll Request [12 Employees, Pending clockings]"},
                                     {1, 0, "Poll Request [1 employee]"},
                                     {0, 0, "Poll Request []"}}) {
        QJsonObject information = Information;
        information["personCount"] = c.persons;
        startTerminal({{"information", information}, {"generate", c.records}});
        FaceCall polling = call();
        model::R7PollResult poll;
        EXPECT_TRUE(blnUface_PollDevice(polling, reads, poll));
        EXPECT_EQ(polling.resultText, c.text);
        EXPECT_EQ(poll.NumberOfEmployees, c.persons);
        EXPECT_EQ(polling.learned.clockingsPending, std::optional(c.records > 0));
    }
}

// The version text joins information and config. When the config read drops, the call is false,
// but the fields taken from information are already filled and Dealer stays empty.
TEST_F(FaceOperationsTest, VersionJoinsInformationAndConfiguration) {
    startTerminal({{"information", Information},
                   {"config", QJsonObject{{"companyName", "Acme"}, {"applicationName", "Acme"}}}});
    FaceCall c = call();
    model::R7VersionInfo version;
    ASSERT_TRUE(blnUface_GetVersion(c, reads, version));
    EXPECT_EQ(c.resultText, "MODEL=Uface FWV=1.4 BuildDate=S2 CLIENT=Acme");
    EXPECT_EQ(version.Serial, "84E0F42A");

    startTerminal({{"information", Information},
                   {"faults", QJsonObject{{"GET /device/config", QJsonObject{{"drop", true}}}}}});
    FaceCall failing = call();
    EXPECT_FALSE(blnUface_GetVersion(failing, reads, version));
    EXPECT_EQ(version.Firmware, "1.4");
    EXPECT_EQ(version.Model, "Uface");
    EXPECT_EQ(version.Dealer, "");
    EXPECT_TRUE(auditLog().contains("blnUface_GetDeviceConfig Failed! "));
}

// The key is read without a password query; a 401 overwrites the earlier result text with the
// refusal words.
TEST_F(FaceOperationsTest, TheDeviceKeyIsReadWithoutThePasswordAndARefusalIsNoKey) {
    startTerminal({{"deviceKey", "84E0F42A"}});
    FaceCall c = call();
    ASSERT_TRUE(blnUface_GetDeviceKey(c, reads.UfaceKey));
    EXPECT_EQ(reads.UfaceKey.DeviceKey, "84E0F42A");
    EXPECT_EQ(paths(), QStringList{"/getDeviceKey"});

    startTerminal({{"faults", QJsonObject{{"GET /getDeviceKey",
                                           QJsonObject{{"status", 401}, {"body", "{}"}}}}}});
    FaceCall refused = call();
    refused.resultText = "before";
    EXPECT_FALSE(blnUface_GetDeviceKey(refused, reads.UfaceKey));
    EXPECT_EQ(refused.resultText,
              "Refused: status 401 Unauthorized: check the terminal password in Time Clock "
              "Settings");
}

// A reply with success false gives false, puts its msg in the result text and keeps the raw reply.
// A config body that is not JSON still returns true, clears CompanyName, leaves the earlier text
// and is not accepted.
TEST_F(FaceOperationsTest, ReadsTellARefusingTerminalFromAnUnreadableOne) {
    startTerminal(
        {{"faults", QJsonObject{{"GET /device/information",
                                 QJsonObject{{"body", R"({"success":false,"msg":"busy"})"}}},
                                {"GET /device/config", QJsonObject{{"body", "not json"}}}}}});
    FaceCall c = call();
    EXPECT_FALSE(blnUface_GetDeviceInformation(c, reads.UfaceInformation));
    EXPECT_EQ(c.resultText, "busy");
    EXPECT_EQ(c.learned.replyText, R"({"success":false,"msg":"busy"})");
    reads.UfaceConfig.CompanyName = "old";
    EXPECT_TRUE(blnUface_GetDeviceConfig(c, reads.UfaceConfig));
    EXPECT_EQ(reads.UfaceConfig.CompanyName, "");
    EXPECT_EQ(c.resultText, "busy");
    EXPECT_FALSE(c.accepted);
}

} // namespace
} // namespace kl::test
