// A command succeeds only on an answer that shows it done: a download on a listing that lists
// what the terminal says it holds, a setting on the terminal's JSON answer. Any other answer
// fails with what came and when, never as a time-out, and deletes nothing.
#include <QJsonArray>
#include <QJsonDocument>

#include "devices/face_terminal/face_family_branch.h"
#include "devices/face_terminal/face_terminal_fixture.h"
#include "model/command_code.h"

namespace kl::test {
namespace {

namespace Command = model::Command;

struct EvidenceCase {
    const char* name;
    model::CommandCode command;
    QJsonObject scenario;
    // What the reason the clock's line and the outcome give starts with, or holds.
    QString reason;
};

class FaceAnswerEvidenceTest : public FaceTerminalTest,
                               public ::testing::WithParamInterface<EvidenceCase> {};

QJsonObject answering(const QString& request, const QJsonObject& answer) {
    return {{"generate", 5}, {"faults", QJsonObject{{request, answer}}}};
}

QJsonObject listing(const QJsonObject& body) {
    return answering("GET /newFindRecords", {{"body", body}});
}

// A listing answered with the text `body` as it stands.
QJsonObject listingText(const char* body) {
    return answering("GET /newFindRecords", {{"body", QString::fromUtf8(body)}});
}

QJsonObject envelope(const QJsonObject& data) {
    return {{"code", "LAN_SUS-0"},
            {"msg", "success"},
            {"result", 1},
            {"success", true},
            {"data", data}};
}

TEST_P(FaceAnswerEvidenceTest, FailsWithWhatCameAndDeletesNothing) {
    const EvidenceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startTerminal(c.scenario));
    devices::face_terminal::FaceTerminalBranch branch{family.services(), facts(), clockings};
    const model::CommandOutcome outcome = sendToBranch(branch, c.command);
    EXPECT_FALSE(outcome.carriedOut);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_TRUE(outcome.reason.startsWith(c.reason) || outcome.reason.contains(c.reason))
        << outcome.reason.toStdString();
    EXPECT_TRUE(progressLines().last().endsWith(outcome.reason))
        << progressLines().last().toStdString();
    EXPECT_EQ(sim->records().size(), 5);
    for (const FaceRequest& request : sim->journal())
        EXPECT_NE(request.path, "/newDeleteRecordsByUnixTime");
}

const QString NoList = "The terminal's answer holds no list of clockings: status 200 OK with ";
const QString NotDone = "The terminal's answer does not show it done: status ";
const QString NotAnswer = "Not the terminal's answer: status ";

const EvidenceCase Cells[] = {
    {"listing_not_done", Command::DownloadWithClear,
     listing({{"code", "LAN_EXP-3002"}, {"msg", "pass error"}, {"result", 0}, {"success", false}}),
     "The terminal did not list its clockings: pass error: no clockings taken"},
    {"listing_count_without_records", Command::DownloadWithClear,
     listing(envelope({{"pageInfo", QJsonObject{{"index", 0}, {"length", 50}, {"total", 5}}},
                       {"records", QJsonArray()}})),
     "the device said it holds 5 clockings and served 0"},
    {"listing_empty_object", Command::DownloadWithClear, listing({}),
     NoList + "a JSON answer with no members, "},
    {"listing_without_records", Command::DownloadWithClear,
     listing(envelope({{"pageInfo", QJsonObject{{"total", 5}}}})), NoList},
    {"listing_cut_short", Command::DownloadWithClear,
     answering("GET /newFindRecords",
               {{"garbage", "HTTP/1.1 200 OK\r\nContent-Length: 90\r\n\r\n{\"data\":"}}),
     "a damaged reply (status 200 OK, then the body ended short of the length the answer gave"},
    {"dealer_html_page", Command::SetDealer,
     answering("POST /setConfig", {{"body", "<html><body>Router login</body></html>"}}),
     "Not the terminal's answer: status 200 OK with an HTML page, "},
    {"dealer_empty_200", Command::SetDealer, answering("POST /setConfig", {{"empty", true}}),
     "Not the terminal's answer: status 200 OK with an empty body, "},
    {"time_zone_204", Command::SetTime,
     answering("POST /device/setTimeZone", {{"status", 204}, {"empty", true}}),
     NotDone + "204 No Content with an empty body, "},
    {"status_302", Command::GetStatus,
     answering("GET /device/information", {{"status", 302}, {"empty", true}}),
     NotAnswer + "302 Found with an empty body, "},
    {"listing_204", Command::DownloadWithClear,
     answering("GET /newFindRecords", {{"status", 204}, {"empty", true}}),
     NotAnswer + "204 No Content with an empty body, "},
    {"listing_302", Command::DownloadWithClear,
     answering("GET /newFindRecords", {{"status", 302}, {"empty", true}}),
     NotAnswer + "302 Found with an empty body, "},
    {"listing_empty_200", Command::DownloadWithClear,
     answering("GET /newFindRecords", {{"empty", true}}),
     NotAnswer + "200 OK with an empty body, "},
    // A count in another form of a JSON number, or as text, is the count all the same.
    {"listing_count_5_0_without_records", Command::DownloadWithClear,
     listingText(R"({"code":"LAN_SUS-0","msg":"success","result":1,"success":true,"data":)"
                 R"({"pageInfo":{"index":0,"length":50,"total":5.0},"records":[]}})"),
     "the device said it holds 5 clockings and served 0"},
    {"listing_count_as_text_without_records", Command::DownloadWithClear,
     listingText(R"({"code":"LAN_SUS-0","msg":"success","result":1,"success":true,"data":)"
                 R"({"pageInfo":{"index":0,"length":50,"total":"5"},"records":[]}})"),
     "the device said it holds 5 clockings and served 0"},
    // A message that says all went well is no reason why the listing was refused.
    {"listing_not_done_said_success", Command::DownloadWithClear,
     listing({{"code", "LAN_EXP-3002"}, {"msg", "success"}, {"result", 0}, {"success", false}}),
     "The terminal did not list its clockings: status 200 OK with a JSON answer with the members "
     "code, msg, result, success, "},
    {"status_wrong_shape", Command::GetStatus,
     answering("GET /device/information", {{"body", "[]"}}), NotDone + "200 OK with a JSON list, "},
    {"direction_message_a_number", Command::SetDirectionMode,
     answering("POST /device/setAttendanceStatus", {{"body", QJsonObject{{"msg", 42}}}}),
     "The terminal's answer does not say it was done: status 200 OK with a JSON answer with "
     "the members msg, "},
    {"status_half_a_status_line", Command::GetStatus,
     answering("GET /device/information", {{"garbage", "HTTP/1.1 2"}}),
     "a damaged reply (10 bytes that are no HTTP answer, then the connection closed; it came "
     "after "},
};

INSTANTIATE_TEST_SUITE_P(Cells, FaceAnswerEvidenceTest, ::testing::ValuesIn(Cells),
                         [](const ::testing::TestParamInfo<EvidenceCase>& info) {
                             return info.param.name;
                         });

// A terminal whose listings serve fewer records than they say it holds has the ones it served
// saved and deleted, and the download fails saying so, every run, while the rest stay on it.
TEST_F(FaceTerminalTest, ATerminalThatServesLessThanItHoldsFailsEveryRun) {
    ASSERT_NO_FATAL_FAILURE(startTerminal({{"generate", 5}, {"hidesNewest", 2}}));
    devices::face_terminal::FaceTerminalBranch branch{family.services(), facts(), clockings};
    const model::CommandOutcome first = sendToBranch(branch, Command::DownloadWithClear);
    EXPECT_FALSE(first.carriedOut);
    EXPECT_TRUE(first.reason.contains("the device said it holds 5 clockings and served 3"))
        << first.reason.toStdString();
    EXPECT_EQ(clockings.exportedLines().size(), 3);
    EXPECT_EQ(sim->records().size(), 2);
    const model::CommandOutcome second = sendToBranch(branch, Command::DownloadWithClear);
    EXPECT_FALSE(second.carriedOut);
    EXPECT_TRUE(second.reason.contains("the device said it holds 2 clockings and served 0"))
        << second.reason.toStdString();
    EXPECT_EQ(sim->records().size(), 2);
}

// The well-formed answers of the same commands still succeed; a setting's answer is read no
// further than being the terminal's JSON.
TEST_F(FaceTerminalTest, WellFormedAnswersStillSucceed) {
    ASSERT_NO_FATAL_FAILURE(
        startTerminal({{"generate", 5},
                       {"faults", QJsonObject{{"POST /setConfig", QJsonObject{{"body", "{}"}}}}}}));
    devices::face_terminal::FaceTerminalBranch branch{family.services(), facts(), clockings};
    for (const model::CommandCode command :
         {Command::DownloadWithClear, Command::SetDealer, Command::SetTime, Command::GetStatus}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(sendToBranch(branch, command).carriedOut);
    }
    EXPECT_EQ(clockings.exportedLines().size(), 5);
    EXPECT_TRUE(sim->records().isEmpty());
}

} // namespace
} // namespace kl::test
