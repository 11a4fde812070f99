// Checks the legacy clock simulator itself, from outside: raw frames built here by the frame
// layout, sent over a plain TCP socket or a pseudo-terminal, replies checked with a CRC written
// here and pinned to the published CRC-16/MODBUS values. One file for one simulator: every case
// speaks to it through the frames and host ends below.

#include <gtest/gtest.h>

#include <functional>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSerialPort>
#include <QTcpSocket>

#include "platform/event_pump.h"
#include "support/generous_wait.h"
#include "support/legacy_clock_sim.h"
#include "support/socat_pty_pair.h"

using namespace std::chrono_literals;
using kl::test::LegacyClockSim;
using kl::test::SimFrame;

namespace {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr char kEot = 0x04;

quint16 referenceCrc(QByteArrayView bytes, quint16 crc = 0xFFFF) {
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001)
                            : static_cast<quint16>(crc >> 1);
    }
    return crc;
}

QByteArray crcText(quint16 crc) {
    return QByteArray::number(crc, 16).toUpper().rightJustified(4, '0');
}

// A request as the host sends it: SOH, site, clock, "00019999", sequence digit, echo
// character, code, STX, data, ETX, CRC of SOH through ETX, EOT.
QByteArray requestFrame(const QByteArray& code, char sequence, const QByteArray& data = {},
                        const QByteArray& site = "0001", const QByteArray& clock = "0002") {
    QByteArray frame;
    frame += kSoh;
    frame += site + clock + "00019999";
    frame += sequence;
    frame += '0';
    frame += code;
    frame += kStx;
    frame += data;
    frame += kEtx;
    return frame + crcText(referenceCrc(frame)) + kEot;
}

// A reply read by the layout the simulator's README gives.
struct Reply {
    QByteArray frame;

    QByteArray hostAddress() const { return frame.mid(1, 8); }
    QByteArray site() const { return frame.mid(9, 4); }
    QByteArray clock() const { return frame.mid(13, 4); }
    char echo() const { return charAt(17); }
    char sequence() const { return charAt(18); }
    QByteArray payload() const { return frame.mid(20, frame.size() - 26); }
    bool framedAsReply() const {
        return frame.size() >= 26 && frame.front() == kSoh && frame.at(19) == kStx &&
               frame.at(frame.size() - 6) == kEtx && frame.back() == kEot;
    }
    bool crcValid() const {
        const qsizetype etx = frame.size() - 6;
        return etx > 0 && frame.at(etx) == kEtx &&
               crcText(referenceCrc(QByteArrayView(frame).first(etx + 1))) == frame.mid(etx + 1, 4);
    }
    // A missing reply reads as NUL characters instead of running off its end.
    char charAt(qsizetype i) const { return i < frame.size() ? frame.at(i) : '\0'; }
};

// The host's end of a link, on a plain QIODevice: writes requests, collects what arrives and
// cuts it into frames, keeping each read as it came.
class HostEnd {
public:
    explicit HostEnd(QIODevice& device) : m_device(device) {}

    void send(const QByteArray& bytes) { m_device.write(bytes); }

    // The next frame from SOH to EOT; empty when none is complete within `timeout`.
    Reply nextReply(std::chrono::milliseconds timeout = kl::test::GenerousWait) {
        const auto frameEnd = [&]() -> qsizetype {
            const qsizetype start = m_buffer.indexOf(kSoh);
            return start < 0 ? -1 : m_buffer.indexOf(kEot, start);
        };
        kl::platform::waitFor(
            [&] {
                collect();
                return frameEnd() >= 0;
            },
            timeout);
        const qsizetype end = frameEnd();
        if (end < 0)
            return {};
        const qsizetype start = m_buffer.indexOf(kSoh);
        Reply reply{m_buffer.mid(start, end - start + 1)};
        m_buffer.remove(0, end + 1);
        return reply;
    }

    const QList<QByteArray>& reads() const { return m_reads; }
    QByteArray unread() {
        collect();
        return m_buffer;
    }

private:
    void collect() {
        const QByteArray bytes = m_device.readAll();
        if (bytes.isEmpty())
            return;
        m_reads.append(bytes);
        m_buffer += bytes;
    }

    QIODevice& m_device;
    QByteArray m_buffer;
    QList<QByteArray> m_reads;
};

class TcpHost {
public:
    explicit TcpHost(quint16 port) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(kl::test::GenerousWaitMs);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool waitForClosedByClock(std::chrono::milliseconds timeout = kl::test::GenerousWait) {
        return kl::platform::waitFor(
            [&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    }
    HostEnd& end() { return m_end; }

private:
    QTcpSocket m_socket;
    HostEnd m_end{m_socket};
};

// One request over a fresh TCP connection, as the host makes one connection per attempt.
Reply exchangeOverTcp(const LegacyClockSim& sim, const QByteArray& request) {
    TcpHost host(sim.port());
    if (!host.connected())
        return {};
    host.end().send(request);
    return host.end().nextReply();
}

TEST(ReferenceCrc, GivesThePublishedModbusValues) {
    EXPECT_EQ(referenceCrc("123456789"), 0x4B37);
    // Entries of the standard lookup table: one byte from a zero register.
    EXPECT_EQ(referenceCrc(QByteArray(1, char(1)), 0), 0xC0C1);
    EXPECT_EQ(referenceCrc(QByteArray(1, char(128)), 0), 0xA001);
    EXPECT_EQ(referenceCrc(QByteArray(1, char(255)), 0), 0x4040);
    EXPECT_EQ(crcText(0x0A1F), "0A1F");
    EXPECT_EQ(crcText(0xC3), "00C3");
}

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
    EXPECT_EQ(frames[0].echo, "0");
    EXPECT_EQ(frames[0].code, "STA");
    EXPECT_EQ(frames[0].data, "");
    EXPECT_TRUE(frames[0].layoutValid);
    EXPECT_TRUE(frames[0].crcValid);
    EXPECT_EQ(frames[0].frame, request);
}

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
    damaged[damaged.size() - 2] = damaged.at(damaged.size() - 2) == '0' ? '1' : '0';
    QByteArray lowerCase = requestFrame("STA", '2');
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
    const QByteArray data = "****.****,1001,Ren\xe9\r\n****.****,1002,Zo\xeb\r\n";

    exchangeOverTcp(sim, requestFrame("UED", '3', data));

    const QList<SimFrame> frames = sim.frames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].code, "UED");
    EXPECT_EQ(frames[0].data, data);
    EXPECT_TRUE(frames[0].crcValid);
}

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
             repaired.insert(repaired.size() - 5, kEtx);
             EXPECT_TRUE(Reply{repaired}.crcValid());
             EXPECT_EQ(Reply{repaired}.payload(), "ACK");
         }},
    };
    for (const ReplyFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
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

    elapsed.start();
    host.end().send(requestFrame("STA", '1'));
    const Reply reply = host.end().nextReply();

    EXPECT_TRUE(reply.crcValid());
    EXPECT_GE(elapsed.elapsed(), 300);
}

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
    EXPECT_TRUE(sim.waitForEndedConnections());
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, sim.port());
    ASSERT_TRUE(peer.waitForConnected(kl::test::GenerousWaitMs));
    // Nothing can end the connection while the peer keeps it: a short bound shows the no.
    EXPECT_FALSE(sim.waitForEndedConnections(50ms));

    peer.write(requestFrame("STA", '1'));
    ASSERT_TRUE(peer.waitForBytesWritten(kl::test::GenerousWaitMs));
    peer.abort();
    EXPECT_TRUE(sim.waitForEndedConnections());
    EXPECT_EQ(sim.frames().size(), 1);
}

struct DownloadStep {
    QByteArray code;
    char sequence;
    QByteArray expectedPayload;
};

void runDownload(const QByteArray& scenario, const QList<DownloadStep>& steps) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(scenario)) << sim.errorText().toStdString();
    for (const DownloadStep& step : steps) {
        SCOPED_TRACE(step.code.toStdString() + " " + step.sequence);
        const Reply reply = exchangeOverTcp(sim, requestFrame(step.code, step.sequence));
        EXPECT_TRUE(reply.crcValid());
        EXPECT_EQ(reply.payload(), step.expectedPayload);
    }
}

constexpr const char* kThreeClockings = R"({
    "clockings": ["0001.0002,I,1001,02/03/2026,08:00:00,,,,,,",
                  "0001.0002,I,1002,02/03/2026,08:01:00,,,,,,",
                  "0001.0002,O,1001,02/03/2026,17:00:00,,,,,,"],
    "clockingsPerBlock": 2
})";

TEST(LegacyClockSim, GivesClockingsInBlocksAndClearsThemOnlyAfterTheEndTransaction) {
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
    runDownload(R"({"clockings": ["0001.0002,I,1001,02/03/2026,08:00:00,,,,,,"],
                    "emptyBlocks": true})",
                {
                    {"DLC", '1', "\r\n"},
                    {"NBR", '2', "\r\n"},
                    {"NBR", '3', "\r\n"},
                    {"NBR", '4', "\r\n"},
                });
}

TEST(LegacyClockSim, SetTimeIsAnsweredWithTheTimeTheClockNowKeeps) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();

    EXPECT_EQ(exchangeOverTcp(sim, requestFrame("STD", '1', "10:15:00 01/02/2024")).payload(),
              "10:15:00~01/02/2024");
}

TEST(LegacyClockSim, BuiltInScenarioAnswersStatusVersionAndHasClockings) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();

    const QList<QByteArray> status =
        exchangeOverTcp(sim, requestFrame("STA", '1')).payload().split('~');
    EXPECT_EQ(status.size(), 4);
    const QList<QByteArray> version =
        exchangeOverTcp(sim, requestFrame("VER", '2')).payload().split('~');
    ASSERT_GE(version.size(), 2);
    EXPECT_TRUE(version[0].startsWith("FWV:"));
    EXPECT_EQ(version[1].size(), 12); // "VDT:" and the date as YYYYMMDD
    const QByteArray block = exchangeOverTcp(sim, requestFrame("DLC", '3')).payload();
    EXPECT_TRUE(block.endsWith("\r\n"));
    EXPECT_EQ(block.split('\n').first().count(','), 10);
}

bool openHostPort(QSerialPort& port) {
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    return port.open(QIODevice::ReadWrite);
}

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
    EXPECT_EQ(frames[0].transport, "tty");
    EXPECT_TRUE(frames[0].crcValid);
    EXPECT_EQ(frames[1].sequence, "2");
}

} // namespace

namespace {

// Requests in turn, one connection each, as the host makes them; the payloads of the replies.
QList<QByteArray> payloadsOf(const LegacyClockSim& sim,
                             const QList<std::pair<QByteArray, QByteArray>>& requests) {
    QList<QByteArray> payloads;
    char sequence = '1';
    for (const auto& [code, data] : requests) {
        payloads.append(exchangeOverTcp(sim, requestFrame(code, sequence, data)).payload());
        sequence = sequence == '9' ? '1' : char(sequence + 1);
    }
    return payloads;
}

} // namespace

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

    EXPECT_EQ(payloads, (QList<QByteArray>{"TPF:ANSI378~WJR:30:2", "ANSI378~ANSI378:2", "0FA3",
                                           "B1C2", "NACK", "ACK", "TPF:ANSI378~ACK", "NACK"}));
}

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

TEST(LegacyClockSim, SettingsWriteReplacesWhatTheSettingsReadSends) {
    LegacyClockSim sim;
    ASSERT_TRUE(sim.start(R"({"settings": "SerialNumber=A123~Volume=3"})"))
        << sim.errorText().toStdString();

    const QList<QByteArray> payloads =
        payloadsOf(sim, {{"RCS", ""}, {"WCS", "Volume=5\r\n"}, {"RCS", ""}});

    EXPECT_EQ(payloads, (QList<QByteArray>{"SerialNumber=A123~Volume=3", "ACK", "Volume=5\r\n"}));
}
