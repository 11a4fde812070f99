/*
 * Tests the clock's read calls (poll, status, version and settings) against the fixture's HTTP
 * clock simulator. Each test starts the simulator with a scenario holding canned replies,
 * passwords or per-route faults, runs one call through a fresh R7Call, and checks the result text,
 * the learned flags on the call, the records the call fills, the request journal and the audit
 * log. A call that fails must leave the caller's records as they were.
 */
#include <QFile>
#include <QJsonDocument>

#include "devices/r7/r7_fixture.h"
#include "devices/r7/r7_poll.h"
#include "devices/r7/r7_version.h"

namespace kl::test {
namespace {

using namespace devices::r7;

using Headers = QList<QPair<QString, QString>>;

TEST_F(R7Test, TheCredentialIsBase64OfUserColonPasswordAndTheOnlyHeaderBesideHost) {
    struct Case {
        QString password;
        QString header;
    };
    // An empty and a non-empty password each give a fixed expected Authorization value, compared
    // verbatim.
    for (const Case& c : {Case{"", "Basic YWRtaW46"}, Case{"1234", "Basic YWRtaW46MTIzNA=="}}) {
        SCOPED_TRACE(c.password.toStdString());
        ASSERT_NO_FATAL_FAILURE(startClock({{"password", c.password}}));
        // Matches the password the simulator was started with, so the login succeeds.
        clock.Password = c.password;
        R7Call poll = call();
        QString url;
        model::R7PollResult result;
        EXPECT_TRUE(blnR7PollDevice(poll, url, result)) << poll.resultText.toStdString();
        // Host names the loopback address with the simulator's port; no other header is sent on a
        // read.
        const Headers expected{{"Host", QString("127.0.0.1:%1").arg(sim->port())},
                               {"Authorization", c.header}};
        ASSERT_EQ(sim->journal().size(), 1);
        EXPECT_EQ(sim->journal()[0].headers, expected);
        EXPECT_EQ(sim->journal()[0].path, "/API/Poll");
    }
    EXPECT_FALSE(auditLog().contains("YWRtaW4")) << "the credential is never logged";
}

// Every poll answers whether the clock asks for a user's templates and whether a user has just
// registered, either way: a request an earlier poll found is the schedule's, and hides nothing.
TEST_F(R7Test, PollSummariesAndTemplateAnswers) {
    struct Case {
        const char* name;
        QJsonObject reply;
        QString earlierTemplateType;
        QString text;
        qint32 templateUserId;
        bool templateRequired;
        bool justRegistered;
    };
    // When templateRequired and whoJustRegistered both appear, the required user's ID wins and
    // justRegistered is false; a reply without TemplateType takes the type an earlier poll left in
    // inputs.
    const QList<Case> cases{
        {"example",
         {{"numberOfEmployees", 25},
          {"whoJustRegistered", "1207"},
          {"TemplateType", "ANSI378+"},
          {"numberOfClockings", 3}},
         "",
         "Poll Request [25 Employees, User#1207(ANSI378+) registered, 3 clockings]",
         1207,
         false,
         true},
        {"required wins over registered",
         {{"templateRequired", "17"}, {"whoJustRegistered", "9"}, {"numberOfClockings", 0}},
         "",
         "Poll Request [User#17 required]",
         17,
         true,
         false},
        {"earlier template type",
         {{"whoJustRegistered", "9"}, {"numberOfClockings", 0}},
         "ANSI378+",
         "Poll Request [User#9(ANSI378+) registered]",
         9,
         false,
         true},
        {"singular",
         {{"numberOfEmployees", 1}, {"numberOfClockings", 1}},
         "",
         "Poll Request [1 employee, 1 clocking]",
         0,
         false,
         false},
        {"plural",
         {{"numberOfEmployees", 2}, {"numberOfClockings", 2}},
         "",
         "Poll Request [2 Employees, 2 clockings]",
         0,
         false,
         false},
        {"nothing", {{"numberOfClockings", 0}}, "", "Poll Request []", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock({{"poll", c.reply}}));
        inputs.templateType = c.earlierTemplateType;
        R7Call poll = call();
        QString url;
        model::R7PollResult result;
        ASSERT_TRUE(blnR7PollDevice(poll, url, result));
        EXPECT_EQ(poll.resultText, c.text);
        EXPECT_EQ(poll.learned.templateUserId.value_or(0), c.templateUserId);
        // The poll answers either way: an unset answer would read as a poll that cannot say.
        EXPECT_EQ(poll.learned.clockingsPending, std::optional(result.NumberOfClockings > 0));
        EXPECT_EQ(poll.learned.templateRequired, std::optional(c.templateRequired));
        EXPECT_EQ(poll.learned.justRegistered, std::optional(c.justRegistered));
    }
}

TEST_F(R7Test, RefusedLoginIsForbiddenAndLogged) {
    startClock({{"password", "other"}});
    R7Call poll = call();
    QString url;
    model::R7PollResult result;
    // Seeded so a refused poll can be shown to leave the record untouched.
    result.NumberOfEmployees = 7;
    EXPECT_FALSE(blnR7PollDevice(poll, url, result));
    EXPECT_EQ(poll.resultText, "Forbidden, credentials mismatch");
    EXPECT_EQ(result.NumberOfEmployees, 7) << "the caller's record is left as it was";
    EXPECT_TRUE(auditLog().contains("blnR7PollDevice Failed! \r\n"));
}

TEST_F(R7Test, AUserNumberThatIsNoNumberFailsThePollAndIsReported) {
    // A user number that is not a number fails the poll, leaves templateRequired unset and names
    // the bad value in the audit log.
    startClock({{"poll", QJsonObject{{"templateRequired", "x7"}}}});
    R7Call poll = call();
    QString url;
    model::R7PollResult result;
    EXPECT_FALSE(blnR7PollDevice(poll, url, result));
    EXPECT_FALSE(poll.learned.templateRequired);
    EXPECT_TRUE(auditLog().contains("templateRequired is not a number: x7"));
}

TEST_F(R7Test, StatusText) {
    startClock({{"poll", QJsonObject{{"DateTime", "2022-03-18 10:15:00"},
                                     {"plugpackStatus", "OK"},
                                     {"batteryStatus", "Charging"}}}});
    R7Call status = call();
    QString url;
    ASSERT_TRUE(blnR7GetStatus(status, url));
    // Each field is framed by spaces, so the text starts and ends with a space.
    EXPECT_EQ(status.resultText, " DateTime=2022-03-18 10:15:00  Plugpack=OK  Battery=Charging ");
}

TEST_F(R7Test, ReadsFailOnAnythingButAJsonObjectWith200) {
    struct Case {
        const char* name;
        QJsonObject fault;
        QString text; // empty: the clock did not answer
    };
    const QList<Case> cases{
        {"server error",
         {{"status", 500}, {"body", "{\"a\":1}"}},
         "The clock's server failed: status 500"},
        {"busy, empty body",
         {{"status", 503}, {"empty", true}},
         "The clock's server failed: status 503"},
        {"not JSON",
         {{"status", 200}, {"body", "<html>"}},
         "Not the clock's answer: status 200 OK with an HTML page, "},
        {"dropped", {{"drop", true}}, ""},
    };
    // The same fault is put on all three read routes, and each read is checked in turn.
    const QStringList paths{"GET /API/Poll", "GET /API/Version", "GET /API/Config"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject faults;
        for (const QString& path : paths)
            faults[path] = c.fault;
        ASSERT_NO_FATAL_FAILURE(
            startClock({{"version", QJsonObject{{"Firmware", "9"}}}, {"faults", faults}}));
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            // Reset on each pass, so a failed version read that still wrote the record would show,
            // since the simulator's version is 9.
            r7Version.Firmware = "earlier";
            R7Call read = call();
            QString url;
            QString serial;
            model::R7PollResult poll;
            const bool result = path.endsWith("Poll") ? blnR7PollDevice(read, url, poll)
                                : path.endsWith("Version")
                                    ? blnR7GetVersion(read, url, r7Version)
                                    : blnR7GetClockSettings(read, url, serial);
            EXPECT_FALSE(result);
            // Only a dropped connection counts as unanswered; a server error or a page that is not
            // JSON is still an answer.
            EXPECT_EQ(read.answered, !c.text.isEmpty());
            EXPECT_TRUE(c.text.isEmpty() || read.resultText.startsWith(c.text))
                << read.resultText.toStdString();
            EXPECT_EQ(r7Version.Firmware, "earlier");
        }
    }
}

TEST_F(R7Test, VersionFillsTheRecord) {
    startClock({{"version", QJsonObject{{"Model", "R7"},
                                        {"Serial", "S1"},
                                        {"Firmware", "2.1"},
                                        {"BuildDate", "2022-01-01"},
                                        {"Dealer", "Acme"}}}});
    R7Call version = call();
    QString url;
    ASSERT_TRUE(blnR7GetVersion(version, url, r7Version));
    EXPECT_EQ(version.resultText, "MODEL=R7 FWV=2.1 BuildDate=2022-01-01 CLIENT=Acme");
    // MAC is not in the version reply and comes out as TBD.
    EXPECT_EQ(r7Version.MAC, "TBD");
    EXPECT_EQ(sim->journal()[0].path, "/API/Version");
}

// Whether a serial makes a safe file name is the program's to say (its clock files).
TEST_F(R7Test, SettingsReadKeepsTheReplyUnderTheClocksSerial) {
    startClock({{"config", QJsonObject{{"Serial", "A1"}, {"Model", "R7"}}}});
    R7Call read = call();
    QString url;
    QString serial;
    ASSERT_TRUE(blnR7GetClockSettings(read, url, serial));
    EXPECT_EQ(serial, "A1");
    // The settings read asks for the path with a trailing question mark.
    EXPECT_EQ(sim->journal()[0].path, "/API/Config?");
    EXPECT_EQ(read.resultText, "Read TimeClock Settings > Success");
    // The raw reply is kept as JSON text in one clock file named by the reply's serial.
    ASSERT_EQ(services.data.clockFiles.size(), 1u);
    EXPECT_EQ(services.data.clockFiles[0].name, "A1");
    EXPECT_EQ(QJsonDocument::fromJson(services.data.clockFiles[0].reply.toUtf8())["Model"], "R7");
}

TEST_F(R7Test, SettingsReadOfAClockWithoutTheEndpointIsSkipped) {
    startClock({{"faults", QJsonObject{{"GET /API/Config",
                                        QJsonObject{{"status", 404}, {"body", "gone"}}}}}});
    R7Call read = call();
    QString url;
    QString serial;
    // A 404 means the clock lacks the endpoint, so the read counts as done and reports a skip
    // message.
    EXPECT_TRUE(blnR7GetClockSettings(read, url, serial));
    EXPECT_EQ(read.resultText, "Skipped command not supported on Tempovant R7-Series");
}

} // namespace
} // namespace kl::test
