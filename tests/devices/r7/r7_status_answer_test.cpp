// The set commands are answered by the clock's status alone: a 200 with nothing in it shows them
// done, as one with the clock's JSON does, while a web page of something else on the clock's
// address shows nothing done. A list read ends at its first empty page, and one whose pages
// bring nothing new ends at once with its reason.
#include <QElapsedTimer>
#include <QJsonArray>

#include "devices/r7/r7_family_branch.h"
#include "devices/r7/r7_fixture.h"
#include "model/command_code.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

class R7StatusAnswerTest : public R7Test {
protected:
    R7StatusAnswerTest() {
        model::TimeZoneRecord zone;
        zone.ZoneName = "Sydney";
        zone.UtcOffsetMinutes = 600;
        zone.OffsetText = "GMT+10:00";
        services.timeZones.push_back(zone);
        services.settings.RemoteRelayChannel = "1";
        services.settings.RemoteRelayPeriodInMin = "3";
        uploadFile("Employee.txt", {"****.****,123,Anna Lopez"});
        uploadFile("JOBCOSTING.TXT", {"****.****,7,Packing"});
        uploadFile("Relay.txt", {"****.****,0830,0111110,1,M,5"});
    }

    model::CommandOutcome send(model::CommandCode command) {
        devices::r7::R7FamilyBranch branch{services.services(), facts(), clockings};
        return branch.sendCommand(*session(command));
    }
};

struct SetCommand {
    const char* name;
    model::CommandCode command;
    // The requests whose answers are read by their status alone.
    QStringList requests;
};

const SetCommand SetCommands[] = {
    {"SETTIMEDATE", Command::SetTime, {"POST /API/Time"}},
    {"SETDLS", Command::SetDaylightSaving, {"POST /API/DaylightSavings"}},
    {"ACTIVATE_RELAY", Command::ActivateRemoteRelay, {"POST /API/ActivateRelay"}},
    {"SET_DEALER_VELDA", Command::SetDealer, {"POST /API/Model"}},
    {"UPLOADEMPLOYEES", Command::UploadEmployees, {"POST /API/Employees"}},
    {"UPLOADJOBCOSTING", Command::UploadJobs, {"POST /API/Jobs"}},
    {"SETRELAYS", Command::SetRelayEvents, {"DELETE /API/RelayEvents", "POST /API/RelayEvents"}},
};

// The scenario whose clock carries out each of `requests` and answers it with `body`.
QJsonObject answeredWith(const QStringList& requests, const QString& body) {
    QJsonObject faults;
    for (const QString& request : requests)
        faults[request] = QJsonObject{{"answerBody", body}};
    return {{"faults", faults}};
}

TEST_F(R7StatusAnswerTest, ASetCommandAnsweredWithAnEmpty200IsDone) {
    for (const SetCommand& c : SetCommands) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock(answeredWith(c.requests, "")));
        const model::CommandOutcome outcome = send(c.command);
        EXPECT_TRUE(outcome.carriedOut) << outcome.reason.toStdString();
        EXPECT_TRUE(outcome.accepted);
        EXPECT_TRUE(outcome.reason.isEmpty()) << outcome.reason.toStdString();
    }
}

TEST_F(R7StatusAnswerTest, ASetCommandAnsweredWithAWebPageIsNotDone) {
    for (const SetCommand& c : SetCommands) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startClock(
            answeredWith({c.requests.last()}, "<html><body>Router login</body></html>")));
        const model::CommandOutcome outcome = send(c.command);
        EXPECT_FALSE(outcome.carriedOut);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_TRUE(
            outcome.reason.startsWith("Not the clock's answer: status 200 OK with an HTML page, "))
            << outcome.reason.toStdString();
    }
}

// A clock that answers every page of its list with an empty list, never 410, has listed all it
// holds at the first: the upload goes on with an empty list on the clock. One that answers every
// page with the same list is not paging it: the upload ends at once, saying so, and sends nothing.
TEST_F(R7StatusAnswerTest, AListOfEmptyOrRepeatedPagesEndsWithinSeconds) {
    const struct {
        const char* name;
        model::CommandCode command;
        QString page;
        bool done;
    } cases[] = {
        {"employees, empty pages", Command::UploadEmployees, R"({"Employees": []})", true},
        {"jobs, empty pages", Command::UploadJobs, R"({"Jobs": []})", true},
        {"employees, the same page", Command::UploadEmployees,
         R"({"Employees": [{"CardID": "9", "FirstName": "A", "LastName": "B"}]})", false},
        {"jobs, the same page", Command::UploadJobs,
         R"({"Jobs": [{"JobID": "9", "Name": "A", "ActivityLevel": "1"}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            c.command == Command::UploadJobs ? "GET /API/Jobs" : "GET /API/Employees";
        ASSERT_NO_FATAL_FAILURE(
            startClock({{"poll", QJsonObject{{"numberOfEmployees", 1}}},
                        {"faults", QJsonObject{{path, QJsonObject{{"body", c.page}}}}}}));
        QElapsedTimer took;
        took.start();
        const model::CommandOutcome outcome = send(c.command);
        EXPECT_LT(took.elapsed(), 10'000);
        EXPECT_EQ(outcome.carriedOut, c.done) << outcome.reason.toStdString();
        int pages = 0;
        for (const R7Request& request : sim->journal())
            pages += request.method == "GET" && request.path.startsWith(path.mid(4) + "?");
        EXPECT_EQ(pages, c.done ? 1 : 2);
        if (!c.done) {
            EXPECT_TRUE(outcome.reason.contains("the list was not read to its end"))
                << outcome.reason.toStdString();
        }
    }
}

} // namespace
} // namespace kl::test
