// Checks the legacy clock simulator's link from outside: raw frames sent over a plain TCP socket
// or a pseudo-terminal, replies checked with a CRC pinned to the published CRC-16/MODBUS values,
// and the faults a scenario scripts into the replies.

#include <gtest/gtest.h>

#include <functional>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpSocket>

#include "legacy_clock_host.h"
#include "support/generous_wait.h"
#include "support/legacy_clock_sim.h"
#include "support/socat_pty_pair.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

// "123456789" is the standard check input, whose CRC-16/MODBUS is 0x4B37. The second argument is
// the register the CRC starts from. crcText gives four upper-case hex digits padded with zeros, so
// 0xC3 becomes "00C3".
TEST(ReferenceCrc, GivesThePublishedModbusValues) {
    EXPECT_EQ(referenceCrc("123456789"), 0x4B37);
    // Entries of the standard lookup table: one byte from a zero register.
    EXPECT_EQ(referenceCrc(QByteArray(1, char(1)), 0), 0xC0C1);
    EXPECT_EQ(referenceCrc(QByteArray(1, char(128)), 0), 0xA001);
    EXPECT_EQ(referenceCrc(QByteArray(1, char(255)), 0), 0x4040);
    EXPECT_EQ(crcText(0x0A1F), "0A1F");
    EXPECT_EQ(crcText(0xC3), "00C3");
}

// A scripted STA payload comes back in a reply whose framing, CRC, addresses and sequence digit
// all match the request. The simulator also logs exactly one frame for the request, with every
// field split out and the raw bytes kept.
TEST(LegacyClockSim, AnswersAStatusRequestWithAWellFormedReply) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"replies": {"STA": [{"payload": "A~B~MAINS FAIL~D"}]}})"))
        << sim.errorText().toStdString();
    const QByteArray request = requestFrame("STA", '1');

    const Reply reply = exchangeOverTcp(sim, request);

    ASSERT_TRUE(reply.framedAsReply()) << reply.frame.toStdString();
    EXPECT_TRUE(reply.crcValid());
    EXPECT_EQ(reply.hostAddress(), "00019999");
    EXPECT_EQ(reply.site(), "0001");
    EXPECT_EQ(reply.clock(), "0002");
    EXPECT_EQ(reply.sequence(), '1');
    EXPECT_EQ(reply.payload(), "A~B~MAINS FAIL~D");

    const QList<SimFrame> frames = sim.frames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].transport, "tcp");
    EXPECT_EQ(frames[0].site, "0001");
    EXPECT_EQ(frames[0].clock, "0002");
    EXPECT_EQ(frames[0].address, "00019999");
    EXPECT_EQ(frames[0].sequence, "1");
    // The host's request carries echo character '0'; the clock's own replies use a different one
    // (see the ordered-steps test).
    EXPECT_EQ(frames[0].echo, "0");
    EXPECT_EQ(frames[0].code, "STA");
    EXPECT_EQ(frames[0].data, "");
    EXPECT_TRUE(frames[0].layoutValid);
    EXPECT_TRUE(frames[0].crcValid);
    EXPECT_EQ(frames[0].frame, request);
}

// "****" in the site and clock fields addresses every clock; the reply still carries the clock's
// own site 0007 and clock 0042.
TEST(LegacyClockSim, RequestForAllClocksIsAnsweredWithTheClocksOwnNumbers) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"site": "0007", "clock": "0042"})")) << sim.errorText().toStdString();

    const Reply reply = exchangeOverTcp(sim, requestFrame("STA", '1', {}, "****", "****"));

    EXPECT_EQ(reply.site(), "0007");
    EXPECT_EQ(reply.clock(), "0042");
    EXPECT_TRUE(reply.crcValid());
}

TEST(LegacyClockSim, LogsTheCrcOfEveryRequestAndAnswersOnlyIntactOnes) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    TcpHost host(sim.port());
    ASSERT_TRUE(host.connected());

    QByteArray damaged = requestFrame("STA", '1');
    // Flips the next-to-last character between '0' and '1', so the last CRC digit no longer
    // matches the frame.
    damaged[damaged.size() - 2] = damaged.at(damaged.size() - 2) == '0' ? '1' : '0';
    QByteArray lowerCase = requestFrame("STA", '2');
    // Lower-cases the four CRC digits that sit before the final character. The request is still
    // answered and logged as valid, so the CRC check ignores the case of hex letters.
    lowerCase.replace(lowerCase.size() - 5, 4, lowerCase.mid(lowerCase.size() - 5, 4).toLower());
    host.end().send(damaged);
    host.end().send(lowerCase);

    // Replies come in request order, so the first one answering request 2 shows that the
    // damaged request 1 got none.
    const Reply reply = host.end().nextReply();
    EXPECT_EQ(reply.sequence(), '2');
    EXPECT_TRUE(reply.crcValid());
    const QList<SimFrame> frames = sim.frames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_FALSE(frames[0].crcValid);
    EXPECT_EQ(frames[0].frame, damaged);
    EXPECT_TRUE(frames[1].crcValid);
}

// A silent step answers nothing to STA, yet later requests are still answered and nothing stray is
// left unread. waitForFrames(2) shows that the unanswered STA was logged anyway, and first.
TEST(LegacyClockSim, SilentStepSendsNothing) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"replies": {"STA": [{"silent": true}]}})"))
        << sim.errorText().toStdString();
    TcpHost host(sim.port());
    ASSERT_TRUE(host.connected());

    host.end().send(requestFrame("STA", '1'));
    host.end().send(requestFrame("VER", '2'));

    EXPECT_EQ(host.end().nextReply().sequence(), '2');
    EXPECT_TRUE(host.end().unread().isEmpty());
    ASSERT_TRUE(sim.waitForFrames(2));
    EXPECT_EQ(sim.frames()[0].code, "STA");
}

TEST(LegacyClockSim, LogsDataExactlyAsReceived) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    // Non-ASCII bytes and CRLF inside the data must be logged byte for byte, without any
    // re-encoding.
    const QByteArray data = "****.****,1001,Ren\xe9\r\n****.****,1002,Zo\xeb\r\n";

    exchangeOverTcp(sim, requestFrame("UED", '3', data));

    const QList<SimFrame> frames = sim.frames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].code, "UED");
    EXPECT_EQ(frames[0].data, data);
    EXPECT_TRUE(frames[0].crcValid);
}

// One scripted fault: a label for the trace, the JSON of the one STA step, and a check run on the
// reply it produces.
struct ReplyFaultCase {
    const char* name;
    const char* step;
    std::function<void(const Reply&)> check;
};

TEST(LegacyClockSim, ScriptedRepliesCarryTheirFaults) {
    const ReplyFaultCase cases[] = {
        {"nack", R"({"payload": "NACK"})",
         [](const Reply& r) {
             EXPECT_EQ(r.payload(), "NACK");
             EXPECT_TRUE(r.crcValid());
         }},
        {"bad crc", R"({"payload": "ACK", "badCrc": true})",
         [](const Reply& r) {
             EXPECT_TRUE(r.framedAsReply());
             EXPECT_FALSE(r.crcValid());
         }},
        {"wrong sequence digit", R"({"wrongSequence": true})",
         [](const Reply& r) {
             // With wrongSequence, a request sent with '1' is answered with '2', while the CRC
             // still fits the altered frame.
             EXPECT_EQ(r.sequence(), '2');
             EXPECT_TRUE(r.crcValid());
         }},
        {"echo character", R"({"echo": "Z"})",
         [](const Reply& r) {
             EXPECT_EQ(r.echo(), 'Z');
             EXPECT_TRUE(r.crcValid());
         }},
        {"no ETX", R"({"payload": "ACK", "noEtx": true})",
         [](const Reply& r) {
             EXPECT_FALSE(r.frame.contains(kEtx));
             // The CRC is that of the frame with its ETX put back before the digits.
             QByteArray repaired = r.frame;
             // The last five characters are the four CRC digits and the final character, so ETX
             // goes back in front of the digits.
             repaired.insert(repaired.size() - 5, kEtx);
             EXPECT_TRUE(Reply{repaired}.crcValid());
             EXPECT_EQ(Reply{repaired}.payload(), "ACK");
         }},
    };
    for (const ReplyFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts its own simulator, so its step is the first and only STA step and no
        // case sees another's faults.
        LegacyClockSim sim;
        ASSERT_TRUE(sim.start("{\"replies\": {\"STA\": [" + QByteArray(c.step) + "]}}"))
            << sim.errorText().toStdString();
        const Reply reply = exchangeOverTcp(sim, requestFrame("STA", '1'));
        ASSERT_FALSE(reply.frame.isEmpty());
        c.check(reply);
    }
}

TEST(LegacyClockSim, ScriptedStepsAreTakenInOrderAndTheLastOneStays) {
    LegacyClockSim sim;
    // The reply key "sta" is lower case yet still scripts STA requests. "times": 2 serves "first"
    // twice, and then the last step repeats for every later request.
    ASSERT_TRUE(sim.start(R"({"replies": {"sta": [{"payload": "first", "times": 2},
                                                  {"payload": "then"}]}})"))
        << sim.errorText().toStdString();

    QList<QByteArray> payloads;
    QByteArray echoes;
    for (const char sequence : {'1', '2', '3', '4'}) {
        const Reply reply = exchangeOverTcp(sim, requestFrame("STA", sequence));
        payloads.append(reply.payload());
        echoes += reply.echo();
    }

    EXPECT_EQ(payloads, (QList<QByteArray>{"first", "first", "then", "then"}));
    // The clock's own echo character moves on with every reply it sends.
    EXPECT_EQ(echoes, "ABCD");
}

TEST(LegacyClockSim, SplitReplyArrivesInItsPieces) {
    LegacyClockSim sim;
    // Split points 5 and 10 cut the reply into three writes: 5 bytes, 10 bytes and the rest. The
    // 300 ms gap keeps the host from reading two pieces as one, which is why exactly three reads
    // are expected.
    ASSERT_TRUE(sim.start(
        R"({"replies": {"STA": [{"payload": "A~B~C~D", "split": [5, 10], "splitGapMs": 300}]}})"))
        << sim.errorText().toStdString();
    TcpHost host(sim.port());
    ASSERT_TRUE(host.connected());

    host.end().send(requestFrame("STA", '1'));
    const Reply reply = host.end().nextReply();

    EXPECT_TRUE(reply.crcValid());
    EXPECT_EQ(reply.payload(), "A~B~C~D");
    ASSERT_EQ(host.end().reads().size(), 3);
    EXPECT_EQ(host.end().reads()[0].size(), 5);
    EXPECT_EQ(host.end().reads()[1].size(), 10);
}

TEST(LegacyClockSim, DelayedReplyComesNoEarlierThanItsDelay) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"replies": {"STA": [{"delayMs": 300}]}})"))
        << sim.errorText().toStdString();
    TcpHost host(sim.port());
    ASSERT_TRUE(host.connected());
    QElapsedTimer elapsed;

    // The timer starts before the request is sent, so the measured time covers the whole exchange
    // and must reach the scripted 300 ms.
    elapsed.start();
    host.end().send(requestFrame("STA", '1'));
    const Reply reply = host.end().nextReply();

    EXPECT_TRUE(reply.crcValid());
    EXPECT_GE(elapsed.elapsed(), 300);
}

// The first step replies and then closes. The reply is already buffered when the close is seen, so
// nextReply(0ms) reads it without waiting. The second step closes with nothing sent, so the second
// host finds no bytes at all.
TEST(LegacyClockSim, ClosesTheConnectionAfterTheReplyOrInsteadOfIt) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"replies": {"STA": [{"closeAfterReply": true}, {"close": true}]}})"))
        << sim.errorText().toStdString();

    TcpHost first(sim.port());
    ASSERT_TRUE(first.connected());
    first.end().send(requestFrame("STA", '1'));
    EXPECT_TRUE(first.waitForClosedByClock());
    EXPECT_TRUE(first.end().nextReply(0ms).crcValid());

    TcpHost second(sim.port());
    ASSERT_TRUE(second.connected());
    second.end().send(requestFrame("STA", '2'));
    EXPECT_TRUE(second.waitForClosedByClock());
    EXPECT_TRUE(second.end().unread().isEmpty());
}

// A host killed just after it sent a request leaves the frame and its close for the clock to
// read: the connections have ended only once the clock has, and the frame is then logged.
TEST(LegacyClockSim, ConnectionsEndOnlyOnceThePeerHasHungUpAndItsFrameIsLogged) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
    // With no peer yet, there is no connection left open, so the wait succeeds at once.
    EXPECT_TRUE(sim.waitForEndedConnections());
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, sim.port());
    ASSERT_TRUE(peer.waitForConnected(kl::test::GenerousWaitMs));
    // Nothing can end the connection while the peer keeps it: a short bound shows the no.
    EXPECT_FALSE(sim.waitForEndedConnections(50ms));

    peer.write(requestFrame("STA", '1'));
    ASSERT_TRUE(peer.waitForBytesWritten(kl::test::GenerousWaitMs));
    // abort() resets the socket without a graceful close. The clock must still read the frame sent
    // before it and log it once.
    peer.abort();
    EXPECT_TRUE(sim.waitForEndedConnections());
    EXPECT_EQ(sim.frames().size(), 1);
}

// Opens the host side of the serial link at 9600 baud, 8 data bits, no parity, one stop bit and no
// flow control. It returns false if the open fails, and the caller then reports the port's
// errorString.
bool openHostPort(QSerialPort& port) {
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return port.open(QIODevice::ReadWrite);
}

// socat joins two pseudo-terminals. The simulator takes the first, with TCP off, and the host
// talks on the second.
TEST(LegacyClockSim, AnswersOverAPseudoTerminalPairAlsoAfterTheHostReopensItsPort) {
    kl::test::SocatPtyPair pty;
    ASSERT_TRUE(pty.start()) << pty.errorText().toStdString();
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"replies": {"STA": [{"payload": "A~B"}]}})",
                          {.tcp = false, .ttyPath = pty.firstPath()}))
        << sim.errorText().toStdString();

    // The host opens its port afresh for every request.
    for (const char sequence : {'1', '2'}) {
        SCOPED_TRACE(sequence);
        // The port is made inside the loop and closed by its destructor at the end of each pass,
        // so the second request arrives on a freshly reopened port.
        QSerialPort port(pty.secondPath());
        ASSERT_TRUE(openHostPort(port)) << port.errorString().toStdString();
        HostEnd host(port);
        host.send(requestFrame("STA", sequence));
        const Reply reply = host.nextReply();
        EXPECT_TRUE(reply.crcValid()) << reply.frame.toStdString();
        EXPECT_EQ(reply.sequence(), sequence);
        EXPECT_EQ(reply.payload(), "A~B");
    }

    const QList<SimFrame> frames = sim.frames();
    ASSERT_EQ(frames.size(), 2);
    // Frames that came over the pseudo-terminal are logged with transport "tty" rather than "tcp".
    EXPECT_EQ(frames[0].transport, "tty");
    EXPECT_TRUE(frames[0].crcValid);
    EXPECT_EQ(frames[1].sequence, "2");
}

} // namespace
} // namespace kl::test
