/*
 * Drives the legacy link against a simulated clock through SimLinkFixture and checks what the
 * clock received, frame by frame, and what the program showed, logged and recorded. Each test
 * starts the simulator with startSim, sometimes with a JSON script of replies per command code
 * (silent, bad check, closed, stale, another site). It then runs a command by number with run or
 * download, reads the captured frames with framesAfter, and inspects the exchange's outcome. The
 * tests set fixture state first, such as clockTable, family.settings, family.flags, families and
 * the pinned clock. FirmwareVersions repeats one test for each version reply that reshapes an
 * upload.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "legacy/link/request_packets.h"
#include "link_test_support.h"
#include "sim_link_fixture.h"

using kl::test::SimFrame;

namespace {

using namespace std::chrono_literals;

// The exact bytes the first status request (command 13) must put on the wire; retries are compared
// against the same bytes.
const QByteArray FirstStatusRequest = "\x01"
                                      "0001000200019999"
                                      "10STA\x02\x03"
                                      "896F\x04";

// Gives the command codes in the order sent, so a whole request sequence can be compared in one
// assertion.
QList<QByteArray> codesOf(const QList<SimFrame>& frames) {
    QList<QByteArray> codes;
    for (const SimFrame& frame : frames)
        codes << frame.code;
    return codes;
}

// Adds nothing to the fixture and only names the suite.
class Exchange : public kl::test::SimLinkFixture {};

TEST_F(Exchange, FirstStatusRequestReachesTheClockAsTheExactFrame) {
    ASSERT_TRUE(startSim());
    EXPECT_TRUE(run(13));

    // The size is asserted to equal the count asked for, so an extra frame beyond those expected
    // fails the test.
    const QList<SimFrame> frames = framesAfter(1);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].transport, "tcp");
    EXPECT_EQ(frames[0].frame, FirstStatusRequest);
    EXPECT_TRUE(frames[0].crcValid);
    EXPECT_TRUE(frames[0].layoutValid);
    EXPECT_TRUE(exchange().outcome().answered);
    EXPECT_TRUE(shown().contains("Clock # 1.2 - Online~Idle~Mains OK~Battery OK"));
    EXPECT_TRUE(learned().alarmErrorLines.isEmpty());
}

// Ten requests show two rules at once: the sequence digit advances per request, and the echo field
// carries a marker from the reply before.
TEST_F(Exchange, SequenceDigitCyclesAndEveryRequestEchoesTheLastReply) {
    ASSERT_TRUE(startSim());
    for (int request = 0; request < 10; ++request)
        ASSERT_TRUE(run(13));

    const QList<SimFrame> frames = framesAfter(10);
    ASSERT_EQ(frames.size(), 10);
    QByteArray sequences;
    QByteArray echoes;
    for (const SimFrame& frame : frames) {
        sequences += frame.sequence;
        echoes += frame.echo;
        EXPECT_TRUE(frame.crcValid);
    }
    // After 9 the digit goes back to 1, not 0, so ten requests give "1234567891".
    EXPECT_EQ(sequences, "1234567891");
    // The simulator's replies carry "A", "B", ... at the echo position.
    EXPECT_EQ(echoes, "0ABCDEFGHI");
}

TEST_F(Exchange, RetryResendsTheIdenticalFrame) {
    // A one-second time-out keeps the silent first attempt short.
    clockTable[0].TimeoutSeconds = 1;
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"silent": true}, {"payload": "OK"}]}})"));
    EXPECT_TRUE(run(13));

    const QList<SimFrame> frames = framesAfter(2);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].frame, FirstStatusRequest);
    // The retry must match the first frame byte for byte, so an attempt does not advance the
    // sequence digit.
    EXPECT_EQ(frames[1].frame, FirstStatusRequest);
    EXPECT_TRUE(exchange().outcome().carriedOut);
    EXPECT_TRUE(learned().alarmErrorLines.isEmpty());
}

TEST_F(Exchange, ReplyWithABadChecksumIsRetried) {
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"badCrc": true}, {"payload": "OK"}]}})"));
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(2).size(), 2);
    EXPECT_TRUE(exchange().outcome().carriedOut);
    EXPECT_TRUE(shown().contains("Clock # 1.2 - OK"));
}

// Runs once attended and once unattended against a clock that never answers. Each run makes three
// attempts. Only the attended run returns true.
TEST_F(Exchange, SilentClockGetsThreeAttemptsAndGoesOnTheAlarmList) {
    clockTable[0].ClockNumber = "1";
    clockLabel = "1.1";
    clockTable[0].TimeoutSeconds = 1;
    ASSERT_TRUE(startSim(R"({"default": {"silent": true}})"));
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "attended");
        family.flags.UnattendedMode = unattended;
        const qsizetype before = sim.frames().size();

        EXPECT_EQ(run(13), !unattended);
        EXPECT_EQ(framesAfter(before + 3).size(), before + 3);
        // After the second run this still holds exactly one line, so the failure is not listed
        // twice across the two runs.
        EXPECT_EQ(learned().alarmErrorLines, "Clock=1.1(Front door) Command=STA -STATUS\r\n");
        EXPECT_FALSE(exchange().outcome().carriedOut);
        EXPECT_FALSE(exchange().outcome().answered);
    }
    // Two runs of three silent attempts each give 2 × 3 = 6 time-out lines.
    EXPECT_EQ(shown().count("Clock # 1.1 -  > Timed Out"), 6);
    // A command-line run writes its result lines; each silent attempt ends without a reply.
    EXPECT_EQ(services.calls,
              (QStringList{"result: 0001.0001,Front door,IP:127.0.0.1,",
                           "result: 0001.0001,Front door,IP:127.0.0.1,Processing...",
                           "result: 0001.0001,Front door,IP:127.0.0.1,Processing...",
                           "result: 0001.0001,Front door,IP:127.0.0.1,Processing..."}));
}

TEST_F(Exchange, AlarmListTakesLinesOnlyForTheMailMethodsThatSendIt) {
    // With method "2" set, a request the clock hangs up on adds no alarm line, though it is not
    // carried out.
    family.settings.EmailNotificationMethod = "2";
    ASSERT_TRUE(startSim(R"({"default": {"close": true}})"));
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(learned().alarmErrorLines.isEmpty());
    EXPECT_FALSE(exchange().outcome().carriedOut);
}

TEST_F(Exchange, LongUploadGoesInPacketsWithTheFollowOnCode) {
    ASSERT_TRUE(startSim());
    // 26 lines of 100 characters make 2600. They are expected as 1000, 1000 and 600 characters,
    // with UDC first and the follow-on code ADC after.
    const QString payload = (QString(98, QLatin1Char('e')) + "\r\n").repeated(26);
    EXPECT_TRUE(run(15, payload, 3));

    const QList<SimFrame> frames = framesAfter(3);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(codesOf(frames), (QList<QByteArray>{"UDC", "ADC", "ADC"}));
    EXPECT_EQ(frames[0].data, payload.first(1000).toLatin1());
    EXPECT_EQ(frames[1].data, payload.sliced(1000, 1000).toLatin1());
    EXPECT_EQ(frames[2].data, payload.sliced(2000).toLatin1());
}

TEST_F(Exchange, PayloadOfExactlyOnePacketGoesInOneRequest) {
    ASSERT_TRUE(startSim());
    // Eight 128-character lines make exactly 1024 characters, the boundary beside the
    // 1000-character packets above; they must go in a single request.
    const QString payload = (QString(126, QLatin1Char('k')) + "\r\n").repeated(8);
    ASSERT_EQ(payload.size(), 1024);
    EXPECT_TRUE(run(15, payload, 1));
    const QList<SimFrame> frames = framesAfter(1);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].data.size(), 1024);
}

TEST_F(Exchange, UploadWithoutAFollowOnCodeRepeatsItsOwnCode) {
    ASSERT_TRUE(startSim());
    // 15 lines of 100 characters make two packets. Command 12 has no follow-on code, so both are
    // sent as ULM.
    const QString payload = (QString(98, QLatin1Char('m')) + "\r\n").repeated(15);
    EXPECT_TRUE(run(12, payload, 2));
    EXPECT_EQ(codesOf(framesAfter(2)), (QList<QByteArray>{"ULM", "ULM"}));
}

// firmware is spliced into the scripted VER reply; codes are the expected frame codes, and data is
// what the second frame must carry.
struct FirmwareCase {
    const char* name;
    kl::model::CommandCode command;
    const char* firmware;
    QList<QByteArray> codes;
    QByteArray data;
};

void PrintTo(const FirmwareCase& c, std::ostream* os) {
    *os << c.name;
}

// Two upload lines: one of five short fields, one whose second and fourth fields are long.
const QString UploadLines = "1001,Ann Lee,0001,Maintenance,7\r\n"
                            "1002,Bartholomew Fitzwilliam-Montgomery Jones,0002,"
                            "Maintenance and Facilities Engineering Group\r\n";

class FirmwareVersions : public kl::test::SimLinkFixture,
                         public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(FirmwareVersions, VersionReplyDecidesTheFormOfTheUpload) {
    const FirmwareCase& c = GetParam();
    // The version request goes first and carries no data; its reply's FWV field decides how the
    // upload that follows is shaped.
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:)" + QByteArray(c.firmware) +
                         R"(~VDT:20240115"}]}})"));
    EXPECT_TRUE(run(c.command, UploadLines, 1));

    const QList<SimFrame> frames = framesAfter(c.codes.size());
    // Codes are compared before the size is asserted, so a wrong sequence is reported with its
    // codes rather than only a count.
    EXPECT_EQ(codesOf(frames), c.codes);
    ASSERT_EQ(frames.size(), c.codes.size());
    EXPECT_EQ(frames[0].data, "");
    EXPECT_EQ(frames[1].data, c.data) << frames[1].data.toStdString();
}

// For employees (10), 001.001.069 keeps three fields per line and cuts the second to 29
// characters. 001.001.070 keeps every field, cutting the second to 29 and the fourth to 40
// ("Maintenance and Facilities Engineering G"). For relays (4), 001.001.022 sends RLY and
// 001.001.023 sends SRE, both with the three-field form.
INSTANTIATE_TEST_SUITE_P(Cases, FirmwareVersions,
                         ::testing::Values(FirmwareCase{"employees 1001069 three fields",
                                                        10,
                                                        "001.001.069",
                                                        {"VER", "UED"},
                                                        "1001,Ann Lee,0001\r\n"
                                                        "1002,Bartholomew Fitzwilliam-Montg\r\n"},
                                           FirmwareCase{
                                               "employees 1001070 fields cut",
                                               10,
                                               "001.001.070",
                                               {"VER", "UED"},
                                               "1001,Ann Lee,0001,Maintenance,7\r\n"
                                               "1002,Bartholomew Fitzwilliam-Montg,0002,"
                                               "Maintenance and Facilities Engineering G\r\n"},
                                           FirmwareCase{"relays 1001022 one relay request",
                                                        4,
                                                        "001.001.022",
                                                        {"VER", "RLY"},
                                                        "1001,Ann Lee,0001\r\n"
                                                        "1002,Bartholomew Fitzwilliam-Montg\r\n"},
                                           FirmwareCase{"relays 1001023 relay events",
                                                        4,
                                                        "001.001.023",
                                                        {"VER", "SRE"},
                                                        "1001,Ann Lee,0001\r\n"
                                                        "1002,Bartholomew Fitzwilliam-Montg\r\n"}));

TEST_F(Exchange, RelayRequestCarriesAtMost210Characters) {
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:001.001.022~"}]}})"));
    // 60 lines of 7 characters make 420. The RLY request carries only the first 210, which is 30
    // whole lines.
    const QString lines = QStringLiteral("1,a,b\r\n").repeated(60);
    EXPECT_TRUE(run(4, lines, 1));
    const QList<SimFrame> frames = framesAfter(2);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[1].code, "RLY");
    EXPECT_EQ(frames[1].data, lines.first(210).toLatin1());
}

TEST_F(Exchange, ManualDownloadFirstSetsTheDaylightSavingChanges) {
    ASSERT_TRUE(startSim());
    // A manual download sends DLS before the download itself and the end-of-transaction ETP.
    EXPECT_TRUE(download(7));
    const QList<SimFrame> frames = framesAfter(3);
    EXPECT_EQ(codesOf(frames), (QList<QByteArray>{"DLS", "DLC", "ETP"}));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].data, "06/10 02:00 03:00");
}

TEST_F(Exchange, ClockWithoutAZoneIsToldTodayWithoutAChange) {
    // With this zone index, DLS still goes. Its data holds the fixture's date as day/month with
    // both times equal, so no change is made.
    clockTable[0].TimeZoneIndex = 5;
    ASSERT_TRUE(startSim());
    EXPECT_TRUE(run(6));
    const QList<SimFrame> frames = framesAfter(2);
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames[0].code, "DLS");
    EXPECT_EQ(frames[0].data, "20/09 01:00 01:00");
    EXPECT_EQ(frames[1].code, "DLR");
}

TEST_F(Exchange, NoDaylightSavingRequestOnAChangeDayOrInRepeatMode) {
    ASSERT_TRUE(startSim());
    // 6 October 2024 is a change day, so the automatic DLS is pruned. On 20 September,
    // RepeatEnabled also leaves it out, giving four frames for two downloads.
    kl::platform::Clock::pin(QDateTime(QDate(2024, 10, 6), QTime(9, 0)));
    EXPECT_TRUE(download(7));
    EXPECT_TRUE(shown().contains("Prune automatic DLS command..."));
    kl::platform::Clock::pin(QDateTime(QDate(2024, 9, 20), QTime(9, 0)));
    family.settings.RepeatEnabled = true;
    EXPECT_TRUE(download(7));
    EXPECT_EQ(codesOf(framesAfter(4)), (QList<QByteArray>{"DLC", "ETP", "DLC", "ETP"}));
}

TEST_F(Exchange, DaylightSavingCommandSendsNothingOnAChangeDay) {
    ASSERT_TRUE(startSim());
    // On a change day the DLS command itself is refused with a message, and no frame is sent at
    // all.
    kl::platform::Clock::pin(QDateTime(QDate(2025, 4, 6), QTime(9, 0)));
    EXPECT_TRUE(run(2, "06/10 02:00 03:00"));
    EXPECT_TRUE(shown().contains("Sorry DLS command is disable today..."));
    EXPECT_TRUE(sim.frames().isEmpty());
}

TEST_F(Exchange, EndTransactionThatIsNotAcknowledgedGoesThreeTimesAtMostAndFails) {
    family.settings.RepeatEnabled = true;
    // Each ETP gets NACK. ETP is sent three times in all before the download reports failure.
    ASSERT_TRUE(startSim(R"({"replies": {"ETP": [{"payload": "NACK"}]}})"));
    EXPECT_FALSE(download(7));
    EXPECT_EQ(codesOf(framesAfter(4)), (QList<QByteArray>{"DLC", "ETP", "ETP", "ETP"}));
    EXPECT_FALSE(exchange().outcome().carriedOut);
    EXPECT_TRUE(shown().contains("Clock # 1.2 -  > End Transaction Not Acknowledged"));
}

// Hostile or confused replies over TCP: a stale frame ahead of the awaited one in the same
// read still lets the awaited one be taken at once; a reply naming another clock is never
// taken, so the request fails after three attempts.
TEST_F(Exchange, OnlyTheAwaitedReplyOfTheClockAskedIsTaken) {
    // The first reply is preceded by a stale frame in the same read but is still taken at once.
    // The second run gets replies from site 0009, which are never taken.
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"staleFirst": true, "payload": "OK"},
                                                  {"site": "0009", "payload": "THEIRS"}]}})"));
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(1).size(), 1);
    EXPECT_TRUE(shown().contains("Clock # 1.2 - OK"));
    EXPECT_TRUE(exchange().outcome().carriedOut);

    EXPECT_TRUE(run(13));
    // One frame from the first run plus three attempts from the second make four.
    EXPECT_EQ(framesAfter(4).size(), 4);
    EXPECT_FALSE(shown().contains("THEIRS"));
    EXPECT_FALSE(exchange().outcome().answered);
    EXPECT_TRUE(learned().alarmErrorLines.contains("Command=STA"));
}

// Firmware that shortens the lines shortens the upload: every packet goes once.
TEST_F(Exchange, ReformattedUploadSendsEachOfItsFewerPacketsOnce) {
    // Each of the 40 lines is 101 characters, 4040 in all, which countPackets splits into 4.
    // Firmware 069 shortens each line to its first three fields: "1000,Employee Name Of Some
    // Length,0001\r\n" is 40 characters, 1600 in all. That gives only UED and AED, and none of the
    // 4 counted packets is sent twice.
    QString lines;
    for (int line = 0; line < 40; ++line)
        lines += QString("%1,Employee Name Of Some Length,0001,").arg(1000 + line) +
                 QString(60, 'x') + "\r\n";
    const qint32 packets = kl::legacy::link::countPackets(lines);
    ASSERT_EQ(packets, 4);
    ASSERT_TRUE(startSim(R"({"replies": {"VER": [{"payload": "FWV:001.001.069~VDT:20240115"}]}})"));
    EXPECT_TRUE(run(10, lines, packets));

    const QList<SimFrame> frames = framesAfter(3);
    EXPECT_EQ(codesOf(frames), (QList<QByteArray>{"VER", "UED", "AED"}));
    ASSERT_EQ(frames.size(), 3);
    EXPECT_NE(frames[1].data, frames[2].data);
}

TEST_F(Exchange, ArchiveOfNewTemplatesChoosesEachRequestByItsState) {
    // The archive's first request, a poll, finds user 30's registration, which it counts next.
    ASSERT_TRUE(startSim(R"({"newRegistrations": [30]})"));
    // The archive must be begun before the run; its first request is a poll (HYG), and what that
    // poll finds decides the next request.
    exchange().archive().begin();
    EXPECT_TRUE(run(17, ":1"));
    // The archive leaves no registration waiting for the schedule to fetch.
    EXPECT_EQ(exchange().outcome().learned.justRegistered, false);
    const QList<SimFrame> frames = framesAfter(2);
    EXPECT_EQ(codesOf(frames), (QList<QByteArray>{"HYG", "FIR"}));
    ASSERT_EQ(frames.size(), 2);
    // The FIR request carries the user number the poll reported.
    EXPECT_EQ(frames[1].data, "30");
}

// A request another family takes over sends no frame: the family's own failure is the
// command's reason.
TEST_F(Exchange, ARequestAnotherFamilyTakesOverSendsNothing) {
    // A Failed takeover sends no frame, and the run still returns true. The family's failure text
    // becomes the outcome's reason, and the outcome is neither carried out nor skipped.
    families.takeover = kl::command_run::FamilyBranch::Takeover::Failed;
    families.failure = "Error Code400 Bad Request";
    ASSERT_TRUE(startSim());
    EXPECT_TRUE(run(16, "J1,Job one\r\n"));
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_FALSE(exchange().outcome().carriedOut);
    EXPECT_FALSE(exchange().outcome().skipped);
    EXPECT_EQ(exchange().outcome().reason, "Error Code400 Bad Request");

    // A Served takeover is carried out without a frame on the wire.
    families.takeover = kl::command_run::FamilyBranch::Takeover::Served;
    EXPECT_TRUE(run(16, "J1,Job one\r\n"));
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_TRUE(exchange().outcome().carriedOut);
}

TEST_F(Exchange, StopDuringTheWaitEndsTheRunWithoutAnotherAttempt) {
    ASSERT_TRUE(startSim(R"({"default": {"silent": true}})"));
    // The stop flag is raised 200 ms into the wait for a silent clock. The run ends after its
    // single attempt, clears CommsBusy, and writes no time-out or alarm line.
    QTimer::singleShot(200ms, [&] { family.flags.StopRequested = true; });
    EXPECT_TRUE(run(13));
    EXPECT_FALSE(family.flags.CommsBusy);
    EXPECT_EQ(framesAfter(1).size(), 1);
    // The connection was still open, so the attempt ends without another, with nothing to show.
    EXPECT_FALSE(shown().contains("Timed Out"));
    EXPECT_TRUE(learned().alarmErrorLines.isEmpty());
}

// Skipped is not carried out: the clock never received the lines, which its outcome says.
TEST_F(Exchange, UploadAnotherFamilySkipsIsNotCarriedOut) {
    // A Skipped takeover leaves the outcome skipped and not carried out, with no frame sent.
    families.takeover = kl::command_run::FamilyBranch::Takeover::Skipped;
    ASSERT_TRUE(startSim());
    EXPECT_TRUE(run(10, UploadLines));
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_TRUE(exchange().outcome().skipped);
    EXPECT_FALSE(exchange().outcome().carriedOut);
}

TEST_F(Exchange, ClockIndexOutsideTheTableIsAReportedFailure) {
    // With no clock at the fixture's index, run returns false, and the failure is logged as an
    // error in blnSendCommand.
    clockTable.clear();
    EXPECT_FALSE(run(13));
    EXPECT_TRUE(auditLog().contains("frmComms:blnSendCommand()\r\nSubscript out of range"));
}

} // namespace
