// Checks what the legacy clock simulator holds, from outside: clockings handed over in blocks
// and cleared, templates handed over and kept, and clock settings written and read back.

#include <gtest/gtest.h>

#include "legacy_clock_host.h"
#include "support/legacy_clock_sim.h"

namespace kl::test {
namespace {

// One request of a scripted download: the request code, the sequence digit sent with it, and the
// payload its reply must carry.
struct DownloadStep {
    QByteArray code;
    char sequence;
    QByteArray expectedPayload;
};

// Starts one simulator with the scenario and sends the steps in order, each as its own TCP
// exchange, checking each reply's CRC and payload. All steps share that simulator, so what one
// step changes (a block handed over, clockings cleared) is what the next step meets. A failed
// start ends the test through ASSERT before any request is sent.
void runDownload(const QByteArray& scenario, const QList<DownloadStep>& steps) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(scenario)) << sim.errorText().toStdString();
    for (const DownloadStep& step : steps) {
        // Labels any failure with the code and digit, since the same code appears several times in
        // one list.
        SCOPED_TRACE(step.code.toStdString() + " " + step.sequence);
        const Reply reply = exchangeOverTcp(sim, requestFrame(step.code, step.sequence));
        EXPECT_TRUE(reply.crcValid());
        EXPECT_EQ(reply.payload(), step.expectedPayload);
    }
}

// Three clockings at two per block, so a download gives one full block of two and then a block
// holding only the third.
constexpr const char* kThreeClockings = R"({
    "clockings": ["0001.0002,I,1001,02/03/2026,08:00:00,,,,,,",
                  "0001.0002,I,1002,02/03/2026,08:01:00,,,,,,",
                  "0001.0002,O,1001,02/03/2026,17:00:00,,,,,,"],
    "clockingsPerBlock": 2
})";

// Walks a full clearing download. HYG answers DLC while clockings wait. DLC gives the first two
// lines, and NBR gives the third. A new digit then gets EOT, and ETP is acknowledged. After that,
// DLC finds nothing (EOT) and HYG no longer answers DLC but ACK, which shows the clockings were
// cleared only once the end transaction came.
TEST(LegacyClockSim, GivesClockingsInBlocksAndClearsThemOnlyAfterTheEndTransaction) {
    // Each clocking line in a block ends with CRLF, the last one included.
    const QByteArray firstBlock = "0001.0002,I,1001,02/03/2026,08:00:00,,,,,,\r\n"
                                  "0001.0002,I,1002,02/03/2026,08:01:00,,,,,,\r\n";
    const QByteArray lastBlock = "0001.0002,O,1001,02/03/2026,17:00:00,,,,,,\r\n";
    runDownload(kThreeClockings,
                {
                    {"HYG", '1', "DLC"},
                    {"DLC", '2', firstBlock},
                    {"NBR", '3', lastBlock},
                    // A repeated request (same sequence digit) gets the same block.
                    {"NBR", '3', lastBlock},
                    {"NBR", '4', "EOT"},
                    {"ETP", '5', "ACK"},
                    {"DLC", '6', "EOT"},
                    {"ETP", '7', "ACK"},
                    {"HYG", '8', "ACK"},
                });
}

// DLR hands over the same blocks as DLC, but after its end transaction a second DLR still gets the
// first block, so nothing was cleared.
TEST(LegacyClockSim, DownloadWithoutClearKeepsTheClockings) {
    const QByteArray firstBlock = "0001.0002,I,1001,02/03/2026,08:00:00,,,,,,\r\n"
                                  "0001.0002,I,1002,02/03/2026,08:01:00,,,,,,\r\n";
    runDownload(kThreeClockings, {
                                     {"DLR", '1', firstBlock},
                                     {"NBR", '2', "0001.0002,O,1001,02/03/2026,17:00:00,,,,,,\r\n"},
                                     {"NBR", '3', "EOT"},
                                     {"ETP", '4', "ACK"},
                                     {"DLR", '5', firstBlock},
                                 });
}

// Whatever it holds, a clock of empty blocks answers every request for them with an empty line,
// and never with EOT.
TEST(LegacyClockSim, ClockOfEmptyBlocksNeverEndsItsDownload) {
    // The one clocking held never shows up: every block request, the first DLC and each following
    // NBR, gets a bare CRLF.
    runDownload(R"({"clockings": ["0001.0002,I,1001,02/03/2026,08:00:00,,,,,,"],
                    "emptyBlocks": true})",
                {
                    {"DLC", '1', "\r\n"},
                    {"NBR", '2', "\r\n"},
                    {"NBR", '3', "\r\n"},
                    {"NBR", '4', "\r\n"},
                });
}

// The request carries "time date" separated by a space. The reply gives back the time the clock
// now keeps with '~' between the fields, so "10:15:00 01/02/2024" comes back as
// "10:15:00~01/02/2024".
TEST(LegacyClockSim, SetTimeIsAnsweredWithTheTimeTheClockNowKeeps) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();

    EXPECT_EQ(exchangeOverTcp(sim, requestFrame("STD", '1', "10:15:00 01/02/2024")).payload(),
              "10:15:00~01/02/2024");
}

// With no scenario the simulator still answers STA, VER and DLC. Only the shape of each answer is
// pinned, not its values.
TEST(LegacyClockSim, BuiltInScenarioAnswersStatusVersionAndHasClockings) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();

    const QList<QByteArray> status =
        exchangeOverTcp(sim, requestFrame("STA", '1')).payload().split('~');
    // A status answer has four '~'-separated fields.
    EXPECT_EQ(status.size(), 4);
    const QList<QByteArray> version =
        exchangeOverTcp(sim, requestFrame("VER", '2')).payload().split('~');
    ASSERT_GE(version.size(), 2);
    EXPECT_TRUE(version[0].startsWith("FWV:"));
    EXPECT_EQ(version[1].size(), 12); // "VDT:" and the date as YYYYMMDD
    const QByteArray block = exchangeOverTcp(sim, requestFrame("DLC", '3')).payload();
    EXPECT_TRUE(block.endsWith("\r\n"));
    // Ten commas give eleven fields in the first clocking line, the same count as the clocking
    // lines in the scenarios above.
    EXPECT_EQ(block.split('\n').first().count(','), 10);
}

// Requests in turn, one connection each, as the host makes them; the payloads of the replies.
QList<QByteArray> payloadsOf(const LegacyClockSim& sim,
                             const QList<std::pair<QByteArray, QByteArray>>& requests) {
    QList<QByteArray> payloads;
    char sequence = '1';
    for (const auto& [code, data] : requests) {
        payloads.append(exchangeOverTcp(sim, requestFrame(code, sequence, data)).payload());
        // Sequence digits run 1 to 9 and then wrap back to 1, never 0. The tenth request of a list
        // is sent with '1' again.
        sequence = sequence == '9' ? '1' : char(sequence + 1);
    }
    return payloads;
}

// Template 30 has two templates and is listed as a new registration. The first HYG names the
// format and WJR:30:2. FIR gives the format and the count of 2, and DFT gives template 1, then
// template 2, then NACK for a third that does not exist. After INV, the next HYG no longer lists
// 30, and FIR for an unknown 31 gets NACK.
TEST(LegacyClockSim, HandsOverANewRegistrationTemplateByTemplate) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"templateFormat": "ANSI378",
                              "templates": {"30": ["0FA3", "b1c2"]},
                              "newRegistrations": [30]})"))
        << sim.errorText().toStdString();

    const QList<QByteArray> payloads = payloadsOf(sim, {{"HYG", ""},
                                                        {"FIR", "30"},
                                                        {"DFT", "30:1"},
                                                        {"DFT", "30:2"},
                                                        {"DFT", "30:3"},
                                                        {"INV", "30"},
                                                        {"HYG", ""},
                                                        {"FIR", "31"}});

    // Templates come back in upper-case hex whatever case the scenario used ("b1c2" is served as
    // "B1C2").
    EXPECT_EQ(payloads, (QList<QByteArray>{"TPF:ANSI378~WJR:30:2", "ANSI378~ANSI378:2", "0FA3",
                                           "B1C2", "NACK", "ACK", "TPF:ANSI378~ACK", "NACK"}));
}

// The clock asks for template 25 through HYG ("UFD:25"). The host sends two parts as
// "25:part-count,hex". The part "zz" is not hex and gets NACK, and the same part sent again
// correctly gets ACK. Once every part is in, HYG stops asking. The kept template is then served
// back in upper case, and FIR reports "BIO:2". After DET, TAR for 25 is refused.
TEST(LegacyClockSim, KeepsTemplatesItIsSentAndStopsAskingForThem) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"templateRequests": [25], "clockings": ["a"]})"))
        << sim.errorText().toStdString();

    const QList<QByteArray> payloads = payloadsOf(sim, {{"HYG", ""},
                                                        {"UFD", "25:1-2,0fa3"},
                                                        {"UFD", "25:2-2,zz"},
                                                        {"UFD", "25:2-2,B1C2"},
                                                        {"HYG", ""},
                                                        {"TAR", "25"},
                                                        {"DFT", "25:1"},
                                                        {"FIR", "25"},
                                                        {"DET", "25"},
                                                        {"TAR", "25"}});

    EXPECT_EQ(payloads, (QList<QByteArray>{"DLC~UFD:25", "ACK", "NACK", "ACK", "DLC", "ACK", "0FA3",
                                           "BIO:2", "ACK", "NACK"}));
}

// WCS replaces the settings text outright. The second RCS sends exactly what was written, CRLF
// included, and SerialNumber is gone.
TEST(LegacyClockSim, SettingsWriteReplacesWhatTheSettingsReadSends) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"settings": "SerialNumber=A123~Volume=3"})"))
        << sim.errorText().toStdString();

    const QList<QByteArray> payloads =
        payloadsOf(sim, {{"RCS", ""}, {"WCS", "Volume=5\r\n"}, {"RCS", ""}});

    EXPECT_EQ(payloads, (QList<QByteArray>{"SerialNumber=A123~Volume=3", "ACK", "Volume=5\r\n"}));
}

} // namespace
} // namespace kl::test
