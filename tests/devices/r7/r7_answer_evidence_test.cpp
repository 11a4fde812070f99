// A command succeeds only on an answer that shows it done: a read on one that holds what it
// reads, a set command on the clock's status (r7_status_answer_test.cpp). An answer that is no
// clock's, or one that came damaged, fails with what came and when, never as a time-out or a reset.
#include <QJsonArray>
#include <QJsonDocument>

#include "devices/r7/r7_family_branch.h"
#include "devices/r7/r7_fixture.h"
#include "model/command_code.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

// One parameterised case: the command sent and the scenario the simulated clock starts with. name
// becomes the suffix of the test's generated name.
struct EvidenceCase {
    const char* name;
    model::CommandCode command;
    QJsonObject scenario;
    // The start of the reason the clock's line and the outcome give.
    QString reason;
};

// Taking its parameters from Cells lets every case reuse R7Test's clock, services and startClock.
class R7AnswerEvidenceTest : public R7Test, public ::testing::WithParamInterface<EvidenceCase> {};

// Builds a scenario whose "faults" member maps a request line to how the simulator misanswers it.
// For example, fault("GET /API/Poll", {{"garbage", "x"}}) gives {"faults":{"GET
// /API/Poll":{"garbage":"x"}}}.
QJsonObject fault(const QString& request, const QJsonObject& answer) {
    return {{"faults", QJsonObject{{request, answer}}}};
}

// The scenario whose clock answers `read` ("poll", "version", "config") with `object`.
QJsonObject answer(const QString& read, const QJsonObject& object) {
    // For example, answer("poll", {}) gives {"poll":{}}, a poll answer with no members at all.
    QJsonObject scenario;
    scenario[read] = object;
    return scenario;
}

// Used as a fault's "body", so the clock answers with an HTML page where JSON is expected.
QJsonObject htmlPage() {
    return {{"body", "<html><body>Router login</body></html>"}};
}

// Relay.txt is uploaded for every case so that SetRelayEvents has a schedule to send. It then
// reaches the clock instead of stopping early because the file cannot be read.
TEST_P(R7AnswerEvidenceTest, FailsWithWhatCame) {
    const EvidenceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startClock(c.scenario));
    uploadFile("Relay.txt", {"****.****,0830,0111110,1,M,5"});
    FakeRunSession& made = session(c.command);
    devices::r7::R7FamilyBranch branch{services.services(), facts(), clockings};
    const model::CommandOutcome outcome = branch.sendCommand(*made);
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_FALSE(outcome.accepted);
    // Only the start of the reason is compared, so the tail may differ from run to run, such as
    // the time the damage came after.
    EXPECT_TRUE(outcome.reason.startsWith(c.reason)) << outcome.reason.toStdString();
    // The clock's last progress line must end in "> " followed by the very same reason, so the
    // line and the outcome cannot disagree.
    EXPECT_TRUE(made.reporter().progressLines.last().endsWith("> " + outcome.reason))
        << made.reporter().progressLines.last().toStdString();
    // A wrong answer to ReadSettings must leave no clock file behind, as a well-formed answer does
    // in the last test.
    EXPECT_TRUE(services.data.clockFiles.empty()) << "no settings file from a wrong answer";
}

// Reasons for an answer that parses but lacks, blanks or mistypes the one field the read needs.
const QString NoStatus = "The clock's answer holds no status";
const QString NoVersion = "The clock's answer holds no firmware version";
const QString NoSerial = "The clock's answer holds no serial number";

// The first cases give well-formed JSON without a usable field. The fault cases damage the answer
// itself, and their expected reasons keep only the fixed leading words.
const EvidenceCase Cells[] = {

    {"status_empty_object", Command::GetStatus, answer("poll", QJsonObject()), NoStatus},
    {"status_wrong_types",
     Command::GetStatus,
     {{"poll", QJsonObject{{"DateTime", QJsonObject{}},
                           {"batteryStatus", QJsonValue::Null},
                           {"poeStatus", true}}}},
     NoStatus},
    {"version_empty_object", Command::GetVersion, answer("version", QJsonObject()), NoVersion},
    {"version_wrong_types",
     Command::GetVersion,
     {{"version", QJsonObject{{"Firmware", QJsonArray{"2.1"}}, {"Model", 7}}}},
     NoVersion},
    {"version_empty_200", Command::GetVersion, fault("GET /API/Version", {{"empty", true}}),
     "Not the clock's answer: status 200 OK with an empty body, "},
    // A blank value is no value.
    {"version_blank_firmware", Command::GetVersion,
     answer("version", QJsonObject{{"Firmware", "   "}, {"Model", "R7"}}), NoVersion},
    {"status_all_blank",
     Command::GetStatus,
     {{"poll", QJsonObject{{"DateTime", " "},
                           {"plugpackStatus", ""},
                           {"batteryStatus", "  "},
                           {"poeStatus", "\t"},
                           {"temperatureStatus", " "}}}},
     NoStatus},
    {"settings_blank_serial", Command::ReadSettings, answer("config", QJsonObject{{"Serial", " "}}),
     NoSerial},
    {"settings_empty_object", Command::ReadSettings, answer("config", QJsonObject()), NoSerial},
    {"settings_serial_a_number",
     Command::ReadSettings,
     {{"config", QJsonObject{{"Serial", 7}, {"Model", "R7"}}}},
     NoSerial},
    {"relays_html_page", Command::SetRelayEvents, fault("POST /API/RelayEvents", htmlPage()),
     "Not the clock's answer: status 200 OK with an HTML page, "},
    {"relay_clear_html_page", Command::SetRelayEvents, fault("DELETE /API/RelayEvents", htmlPage()),
     "Not the clock's answer: status 200 OK with an HTML page, "},
    {"body_cut_short", Command::Poll,
     fault("GET /API/Poll", {{"garbage", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":"}}),
     "a damaged reply (status 200 OK, then the body ended short of the length the answer gave"},
    {"half_a_status_line", Command::GetVersion,
     fault("GET /API/Version", {{"garbage", "HTTP/1.1 2"}}),
     "a damaged reply (10 bytes that are no HTTP answer, then the connection "
     "closed; it came after "},
    {"chunk_size_no_number", Command::GetStatus,
     fault("GET /API/Poll", {{"garbage", "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                                         "chunked\r\n\r\nZZ\r\n{}\r\n0\r\n\r\n"}}),
     "a damaged reply (status 200 OK, then a body in pieces (chunks) that do not read"},
};

// The fourth argument names each instance after its case, for example
// Cells/R7AnswerEvidenceTest.FailsWithWhatCame/body_cut_short.
INSTANTIATE_TEST_SUITE_P(Cells, R7AnswerEvidenceTest, ::testing::ValuesIn(Cells),
                         [](const ::testing::TestParamInfo<EvidenceCase>& info) {
                             return info.param.name;
                         });

// A relay clear answered with a web page posts no page: the clock's schedule is as it was.
TEST_F(R7Test, ARelayClearAnsweredWithAWebPagePostsNothing) {
    // Only the DELETE is faulted. The journal must therefore hold just that one request, showing
    // that no POST of the new schedule follows the HTML answer.
    ASSERT_NO_FATAL_FAILURE(startClock(fault("DELETE /API/RelayEvents", htmlPage())));
    uploadFile("Relay.txt", {"****.****,0830,0111110,1,M,5"});
    devices::r7::R7FamilyBranch branch{services.services(), facts(), clockings};
    EXPECT_FALSE(branch.sendCommand(*session(Command::SetRelayEvents)).carriedOut);
    ASSERT_EQ(sim->journal().size(), 1);
    EXPECT_EQ(sim->journal()[0].method, "DELETE");
}

// The well-formed answers of the same reads still succeed, with what they read.
TEST_F(R7Test, ReadsThatHoldWhatTheyReadSucceed) {
    // Each read's answer carries only the single field that read needs, showing that this field
    // alone is enough to succeed.
    ASSERT_NO_FATAL_FAILURE(startClock({{"poll", QJsonObject{{"temperatureStatus", 41}}},
                                        {"version", QJsonObject{{"Firmware", "2.1"}}},
                                        {"config", QJsonObject{{"Serial", "A1"}}}}));
    devices::r7::R7FamilyBranch branch{services.services(), facts(), clockings};
    const model::CommandOutcome status = branch.sendCommand(*session(Command::GetStatus));
    EXPECT_TRUE(status.carriedOut);
    // Only temperatureStatus is present, so the status text names the CPU temperature alone.
    EXPECT_EQ(status.resultText, " CPU Temperature=41 ");
    EXPECT_TRUE(branch.sendCommand(*session(Command::GetVersion)).carriedOut);
    EXPECT_TRUE(branch.sendCommand(*session(Command::ReadSettings)).carriedOut);
    // The settings read stores exactly one clock file, named after the serial "A1".
    ASSERT_EQ(services.data.clockFiles.size(), 1u);
    EXPECT_EQ(services.data.clockFiles[0].name, "A1");
}

} // namespace
} // namespace kl::test
