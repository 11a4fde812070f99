#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include "legacy/link/legacy_link.h"
#include "sim_link_fixture.h"
#include "support/dnsmasq_server.h"
#include "support/socat_pty_pair.h"
#include "wired_legacy_link.h"

using kl::test::SimFrame;

namespace {

class Transports : public kl::test::SimLinkFixture {};

TEST_F(Transports, StatusExchangeOverAPseudoTerminal) {
    kl::test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    ASSERT_TRUE(startSim({}, {false, pair.firstPath()}));
    clockTable[0].ConnectionType = "s";
    clockTable[0].CommPort = "3";
    options.SerialDevices.Overrides[3] = pair.secondPath();

    EXPECT_TRUE(run(13));
    const QList<SimFrame> frames = framesAfter(1);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].transport, "tty");
    EXPECT_EQ(frames[0].frame, QByteArray("\x01"
                                          "0001000200019999"
                                          "10STA\x02\x03"
                                          "896F\x04"));
    EXPECT_TRUE(exchange().outcome().carriedOut);
    EXPECT_FALSE(timeout.isRunning());
    EXPECT_TRUE(shown().contains("Clock # 1.2 - Online~Idle~Mains OK~Battery OK"));
    // The port stays open after a good reply, until the next request or a time-out.
    EXPECT_TRUE(comTimeClock.isOpen());
    services.closeSerialPort();
    EXPECT_FALSE(comTimeClock.isOpen());
}

TEST_F(Transports, SilentSerialClockIsAskedAgainOnAFreshlyOpenedPort) {
    kl::test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"silent": true}, {"payload": "OK"}]}})",
                         {false, pair.firstPath()}));
    clockTable[0].ConnectionType = "S";
    clockTable[0].CommPort = "1";
    clockTable[0].TimeoutSeconds = 0;
    options.SerialDevices.Overrides[1] = pair.secondPath();

    EXPECT_TRUE(run(13));
    const QList<SimFrame> frames = framesAfter(2);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].frame, frames[1].frame);
    EXPECT_TRUE(shown().contains("Clock # 1.2 -  > Timed Out"));
    EXPECT_TRUE(shown().contains("Clock # 1.2 - OK"));
    EXPECT_TRUE(exchange().outcome().carriedOut);
}

// A clock that sends its reply twice has it taken once.
TEST_F(Transports, SerialReplyReceivedTwiceIsTakenOnce) {
    kl::test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"duplicate": true, "payload": "OK"}, {}]}})",
                         {false, pair.firstPath()}));
    clockTable[0].ConnectionType = "S";
    clockTable[0].CommPort = "1";
    options.SerialDevices.Overrides[1] = pair.secondPath();

    EXPECT_TRUE(run(13));
    // Both copies have come in, whether with the reply or after it.
    ASSERT_TRUE(kl::test::waitGenerously(
        [&] { return auditLog().count("Serial packet received CLOCK -> HOST") >= 2; }));
    EXPECT_EQ(shown().count("Clock # 1.2 - OK"), 1);
    // The next request takes its own reply.
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(shown().contains("Clock # 1.2 - ACK"));
    EXPECT_EQ(framesAfter(2).size(), 2);
}

// A time-out of 0 seconds still gives a TCP clock a second to answer, as on the serial line.
TEST_F(Transports, TcpClockWithATimeOutOfZeroGetsASecond) {
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"delayMs": 300, "payload": "OK"}]}})"));
    clockTable[0].TimeoutSeconds = 0;
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(1).size(), 1);
    EXPECT_TRUE(shown().contains("Clock # 1.2 - OK"));
}

// A serial clock whose port was never set ("NA"), or whose number is no port, is no clock on
// port 1 nor on a port its number wraps to: nothing is opened, and the request fails at once
// with the reason, naming the setting.
TEST_F(Transports, SerialClockWithoutAPortNumberOpensNothing) {
    const struct {
        const char* commPort;
        const char* reason;
    } cases[] = {
        {"NA", "no serial port is set for this clock"},
        {"32768", "the serial port number \"32768\" in KVDClock.ini is no port from 1 to 32767"},
        {"65537", "the serial port number \"65537\" in KVDClock.ini is no port from 1 to 32767"},
        {"0", "the serial port number \"0\" in KVDClock.ini is no port from 1 to 32767"},
        {"99999999999",
         "the serial port number \"99999999999\" in KVDClock.ini is no port from 1 to 32767"},
    };
    clockTable[0].ConnectionType = "S";
    for (const qint16 port : {1, 2})
        options.SerialDevices.Overrides[port] = folder.filePath("no-such-tty");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commPort);
        clockTable[0].CommPort = c.commPort;
        EXPECT_TRUE(run(13));
        EXPECT_EQ(clockTable[0].CommPort, c.commPort);
        EXPECT_FALSE(auditLog().contains(folder.filePath("no-such-tty").toLatin1()));
        EXPECT_FALSE(auditLog().contains("Serial sent HOST -> CLOCK"));
        EXPECT_FALSE(auditLog().contains("Overflow"));
        EXPECT_TRUE(shown().contains(QString("Clock # 1.2 -  > ") + c.reason))
            << shown().toStdString();
        EXPECT_EQ(learned().alarmErrorLines, "Clock=1.2(Front door) Command=STA -STATUS\r\n");
    }
}

// A lock file passed over (a pipe anyone may leave in the lock folder) is said once, though
// every request opens the port again.
TEST_F(Transports, ALockFilePassedOverIsSaidOnce) {
    kl::test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    kl::test::SimLinks tty;
    tty.tcp = false;
    tty.ttyPath = pair.firstPath();
    ASSERT_TRUE(startSim({}, tty));
    const QTemporaryDir locks;
    const QString lockFile = locks.filePath("LCK.." + QFileInfo(pair.secondPath()).fileName());
    ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0666), 0);
    clockTable[0].ConnectionType = "S";
    clockTable[0].CommPort = "2";
    options.SerialDevices.Overrides[2] = pair.secondPath();
    options.SerialDevices.LockFolder = locks.path();
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(shown().contains("Clock # 1.2 - Online~Idle~Mains OK~Battery OK"))
        << shown().toStdString();
    EXPECT_EQ(auditLog().count("the lock file " + QFile::encodeName(lockFile) +
                               " is passed over: it is not a plain file"),
              1)
        << auditLog().toStdString();
}

TEST_F(Transports, ReplyJustBeforeTheClockClosesIsKept) {
    ASSERT_TRUE(
        startSim(R"({"replies": {"STA": [{"payload": "Online~Idle", "closeAfterReply": true}]}})"));
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(1).size(), 1);
    EXPECT_TRUE(exchange().outcome().carriedOut);
    EXPECT_TRUE(shown().contains("Clock # 1.2 - Online~Idle"));
}

TEST_F(Transports, ClockThatHangsUpWithoutAReplyFailsTheAttempt) {
    clockTable[0].TimeoutSeconds = 2;
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"close": true}, {"payload": "OK"}]}})"));
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(2).size(), 2);
    EXPECT_TRUE(shown().contains("Clock # 1.2 -  > Failed Error Code 1"));
    EXPECT_TRUE(shown().contains("Clock # 1.2 - OK"));
}

// A request whose every attempt the clock hangs up on is one failure: its line reaches the run
// log once, for the request, and then a request that meets the same again is said again.
TEST_F(Transports, ARequestTheClockHangsUpOnIsInTheRunLogOnce) {
    ASSERT_TRUE(startSim(R"({"replies": {"STA": [{"close": true, "times": 6}]}})"));
    family.flags.UnattendedMode = true;
    const QString line = "Clock # 1.2 -  > Failed Error Code 1: the clock closed the connection";
    for (const int requests : {1, 2}) {
        SCOPED_TRACE(requests);
        run(13);
        EXPECT_EQ(framesAfter(3 * requests).size(), 3 * requests);
        EXPECT_EQ(services.calls.filter("run log: ").count("run log: " + line), requests)
            << services.calls.join('\n').toStdString();
        EXPECT_EQ(exchange().outcome().reason, "the connection was closed before an answer came");
    }
}

TEST_F(Transports, ReplyInPiecesIsAssembled) {
    ASSERT_TRUE(startSim(
        R"({"replies": {"STA": [{"payload": "Online~Idle", "split": [3, 15], "splitGapMs": 20}]}})"));
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(exchange().outcome().carriedOut);
    EXPECT_EQ(framesAfter(1).size(), 1);
    EXPECT_TRUE(auditLog().contains("  IP packet received CLOCK -> HOST Length= 37 Data="));
}

TEST_F(Transports, EmptyRemotePortUsesTheSettingsPort) {
    ASSERT_TRUE(startSim());
    clockTable[0].RemotePort.clear();
    family.settings.RemoteIPPort = QString::number(sim.port());
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(1).size(), 1);
    EXPECT_TRUE(exchange().outcome().carriedOut);
}

// The audit line names the port dialled: the clock's own, the program-wide one only for a
// clock that has none.
TEST_F(Transports, AuditLineNamesThePortDialled) {
    ASSERT_TRUE(startSim());
    const QString simPort = QString::number(sim.port());
    const QString otherPort = QString::number(sim.port() == 3001 ? 3002 : 3001);
    struct Case {
        QString clockPort, settingsPort;
    };
    for (const Case& c : {Case{simPort, otherPort}, Case{QString(), simPort}}) {
        SCOPED_TRACE(c.clockPort.toStdString());
        QFile::remove(folder.filePath("Logs/General Logs/Audit_20240920.log"));
        clockTable[0].RemotePort = c.clockPort;
        family.settings.RemoteIPPort = c.settingsPort;
        EXPECT_TRUE(run(13));
        const QByteArray log = auditLog();
        EXPECT_TRUE(log.contains("-> Remote IP=127.0.0.1:" + simPort.toLatin1() + "\r\n"))
            << log.constData();
        EXPECT_FALSE(log.contains(":" + otherPort.toLatin1() + "\r\n"));
    }
}

TEST_F(Transports, AuditLogShowsNeitherMenuKeysNorTemplates) {
    ASSERT_TRUE(startSim());
    clockSettingsText = "[SECURITY]\rConfigKey=4711\rBioKey=0815\r";
    EXPECT_TRUE(run(37));
    const QString templateText = "30:1-2," + QString(696, QLatin1Char('C'));
    EXPECT_TRUE(run(28, templateText));

    const QList<SimFrame> frames = framesAfter(2);
    ASSERT_EQ(frames.size(), 2);
    // The clock gets them as they are.
    EXPECT_EQ(frames[0].data, "[SECURITY]\rConfigKey=4711\rBioKey=0815\r");
    EXPECT_EQ(frames[1].data, templateText.toLatin1());
    const QByteArray log = auditLog();
    EXPECT_TRUE(log.contains("IP sent HOST -> CLOCK "));
    EXPECT_TRUE(log.contains("ConfigKey=****\rBioKey=****\r"));
    EXPECT_FALSE(log.contains("4711"));
    EXPECT_FALSE(log.contains("0815"));
    EXPECT_TRUE(log.contains("[template data, 703 characters]"));
    EXPECT_FALSE(log.contains("CCCCCCCC"));
}

TEST_F(Transports, UnspecifiedAddressIsNeverConnectedTo) {
    // 0.0.0.0 would reach the simulator listening on this machine.
    ASSERT_TRUE(startSim());
    clockTable[0].IPAddress = "0.0.0.0";
    EXPECT_TRUE(run(13));
    // Said once as what it is: no attempt could fare better.
    EXPECT_EQ(shown().count("Clock # 1.2 -  > \"0.0.0.0\" is not a valid address"), 1)
        << shown().toStdString();
    EXPECT_FALSE(shown().contains("Timed Out"));
    EXPECT_TRUE(sim.frames().isEmpty());
}

// Nothing listens on the clock's port: the person is told the connection was refused, which
// points at the port or the clock's service, not at the network's speed.
TEST_F(Transports, ARefusedConnectionIsSaidAsSuch) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    clockTable[0].RemotePort = QString::number(closed.serverPort());
    closed.close();
    EXPECT_TRUE(run(13));
    // Nothing listens there: asking again would only be refused again.
    EXPECT_EQ(shown().count("Clock # 1.2 -  > Connection refused"), 1);
    EXPECT_FALSE(shown().contains("TCP Timed Out"));
    EXPECT_FALSE(exchange().outcome().carriedOut);
    EXPECT_EQ(exchange().outcome().reason, "Connection refused");
}

// A request over TCP writes its "Processing..." line once it is on its way; an attempt that
// fails before still writes it, ahead of the line that says why.
TEST_F(Transports, EveryUnattendedAttemptSaysItIsProcessingBeforeItsOutcome) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusingPort = QString::number(closed.serverPort());
    closed.close();
    ASSERT_TRUE(startSim());
    const QString simPort = clockTable[0].RemotePort;
    family.flags.UnattendedMode = true;
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "answered");
        services.calls.clear();
        clockTable[0].RemotePort = refused ? refusingPort : simPort;
        run(13);
        QStringList messages;
        for (const QString& call : services.calls.filter("result: "))
            messages << call.section(',', -1);
        EXPECT_EQ(messages, refused ? QStringList({"", "Processing...", "Connection refused"})
                                    : QStringList({"", "Processing..."}));
    }
}

TEST_F(Transports, ModemClockEndsEachAttemptAtOnce) {
    clockTable[0].ConnectionType = "M";
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(auditLog().contains("No transport for the connection type \"M\""));
    EXPECT_EQ(learned().alarmErrorLines, "Clock=1.2(Front door) Command=STA -STATUS\r\n");
}

class HostNameClock : public kl::test::SimLinkFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dns.running()) << dns.failure().toStdString();
        options.DnsServerList = "127.0.0.1";
        options.DnsPort = dns.port();
        clockTable[0].ConnectionType = "D";
        clockTable[0].TimeoutSeconds = 1;
    }

    kl::test::DnsmasqServer dns{"127.0.0.1", 0, {"--host-record=clock.test,127.0.0.1"}};
};

TEST_F(HostNameClock, NameIsLookedUpOnEveryAttemptAndItsAddressStored) {
    ASSERT_TRUE(startSim());
    clockTable[0].HostName = "clock.test";
    clockTable[0].IPAddress = "10.9.9.9";
    EXPECT_TRUE(run(13));
    EXPECT_TRUE(run(13));
    EXPECT_EQ(framesAfter(2).size(), 2);
    EXPECT_EQ(clockTable[0].IPAddress, "127.0.0.1");
    EXPECT_EQ(dns.queriesFor("clock.test", 2), 2);
}

TEST_F(HostNameClock, NameThatDoesNotResolveConnectsNowhereAndKeepsTheAddress) {
    // The stored address leads to a clock, but a name that does not resolve must not be
    // replaced by it, nor by 0.0.0.0.
    ASSERT_TRUE(startSim());
    clockTable[0].HostName = "gone.test";
    EXPECT_TRUE(run(13));
    EXPECT_EQ(clockTable[0].IPAddress, "127.0.0.1");
    // A typing error in the name is said as one, once, not as three time-outs.
    EXPECT_EQ(shown().count("Clock # 1.2 -  > the host name \"gone.test\" was not found"), 1)
        << shown().toStdString();
    EXPECT_EQ(exchange().outcome().reason, "the host name \"gone.test\" was not found");
    EXPECT_TRUE(sim.frames().isEmpty());
    EXPECT_EQ(learned().alarmErrorLines, "Clock=1.2(Front door) Command=STA -STATUS\r\n");
}

TEST(LegacyLinkWiring, StatusExchangeOverAPseudoTerminalAsTheProgramWiresIt) {
    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock pinned{QDateTime(QDate(2024, 9, 20), QTime(9, 0))};
    kl::test::SocatPtyPair pair;
    ASSERT_TRUE(pair.start()) << pair.errorText().toStdString();
    kl::test::LegacyClockSim sim;
    ASSERT_TRUE(sim.start({}, {false, pair.firstPath()})) << sim.errorText().toStdString();

    kl::test::StandaloneFamilyServices family;
    family.settings.AuditLogEnabled = true;
    family.settings.LogGeneralErrors = true;
    family.flags.CommsBusy = true;
    kl::model::ClockRecord clock;
    clock.ConnectionType = "S";
    clock.CommPort = "2";
    clock.TimeoutSeconds = 3;
    kl::test::TakeoverFamilies families;
    kl::legacy::link::TransportOptions options;
    options.SerialDevices.Overrides[2] = pair.secondPath();
    struct : kl::legacy::link::RunFileLines {
        void subWriteRunLogLine(const QString& text) override { lines << "run log: " + text; }
        void subWriteResultCsvLine(const QString&, const QString&, const QString&, const QString&,
                                   const QString&, const QString& message) override {
            lines << "result: " + message;
        }
        QStringList lines;
    } runFiles;
    kl::test::WiredLegacyLink wired{
        family, clock, families, runFiles, kl::test::payloadEchoHandlers(), options};
    kl::legacy::link::LegacyLink& link = wired.link();

    EXPECT_TRUE(wired.sendStatus());
    EXPECT_TRUE(link.exchange().outcome().carriedOut);
    EXPECT_TRUE(wired.shown().contains("Clock # 1.1 - Online~Idle~Mains OK~Battery OK"));
    EXPECT_TRUE(sim.waitForFrames(1));

    // The link's result-file lines go to the run files it was given.
    link.services().subWriteRunLogLine("line");
    EXPECT_EQ(runFiles.lines.last(), "run log: line");
}

} // namespace

// How each attempt of a request ended is said as what it was, and the request's failure once:
// a connection the clock closed is not called reset, and a reply out of step (its check digits
// good, its sequence another request's) is no silence.
TEST_F(Transports, EachEndOfAnAttemptIsSaidAsWhatItWas) {
    const struct {
        const char* name;
        const char* step;
        const char* reason;
    } cases[] = {
        {"closed", R"({"close": true})", "the connection was closed before an answer came"},
        {"reset", R"({"reset": true})", "the connection was reset before an answer came"},
        {"out of step", R"({"wrongSequence": true, "payload": "Online~Idle"})",
         "a reply out of step (it carries another request's sequence digit)"},
    };
    clockTable[0].TimeoutSeconds = 1;
    family.flags.UnattendedMode = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startSim(QString(R"({"replies": {"STA": [%1]}})").arg(c.step).toLatin1()));
        const qsizetype before = sim.frames().size();
        progress.lines.clear();
        services.calls.clear();
        run(13);

        EXPECT_EQ(sim.frames().size() - before, 3);
        EXPECT_FALSE(exchange().outcome().carriedOut);
        EXPECT_EQ(exchange().outcome().reason, c.reason);
        // Each attempt's lines say what ended it; the words of the request's failure are its
        // reason, which the run's summary and its run log give once.
        const QString said = shown() + services.calls.join('\n');
        EXPECT_EQ(said.count(c.reason), 0) << said.toStdString();
        EXPECT_FALSE(said.contains("no answer")) << said.toStdString();
        sim.stop();
    }
}
