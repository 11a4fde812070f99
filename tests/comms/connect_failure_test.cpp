// Why a clock was not reached, from the command line, on clocks of every family that the
// program reaches over the network itself: a legacy clock, an R7-series clock, a face terminal
// and a ZKTeco VF-series clock. Each failure of the connection has one reason, said in the same
// words whatever the family: no family turns a refusal, a typing error in a name or an address
// without a route into a time-out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMap>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include "../devices/zk/vf_series_sim.h"
#include "comms/command_line_exit.h"
#include "platform/net/dns_lookup.h"
#include "support/dashboard_fixture.h"
#include "support/unanswered_port.h"

namespace {

using kl::model::DeviceFamily;

// Inside the tests' loopback-only network namespace no route leads anywhere but to
// 127.0.0.0/8: a connect to this address fails at once and no packet leaves the machine.
const QString NoRouteAddress = "10.255.255.1";

// A TCP port on 127.0.0.1 where nothing listens.
quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

class ConnectFailureTest : public kl::test::DashboardFixture {
protected:
    // One clock of each family at `address`, on `port` where the family takes a port.
    void clocksAt(const QString& address, quint16 port) {
        site.clocks.clear();
        const struct {
            const char* number;
            const char* name;
            DeviceFamily family;
        } families[] = {{"1", "Gate", DeviceFamily::Legacy},
                        {"2", "Dock", DeviceFamily::R7},
                        {"3", "Lobby", DeviceFamily::FaceTerminal},
                        {"4", "Door", DeviceFamily::ZkTeco}};
        for (const auto& family : families) {
            kl::test::TestClock clock = kl::test::tcpClock(family.number, family.name, port);
            clock.ipAddress = address;
            clock.family = family.family;
            clock.timeoutSeconds = 1;
            site.clocks << clock;
        }
    }

    // The reason each clock's command was not carried out, by clock name, from ERROR.TXT.
    QMap<QString, QString> reasons() const {
        QMap<QString, QString> found;
        const QString marker = " not carried out: ";
        for (const QString& line : dataLines("ERROR.TXT")) {
            for (const char* name : {"Gate", "Dock", "Lobby", "Door"}) {
                if (line.contains(QString(" ") + name + " ") && line.contains(marker))
                    found[name] = line.section(marker, 1);
            }
        }
        return found;
    }

    QMap<QString, QString> runStatus() {
        writeSite();
        EXPECT_TRUE(load());
        EXPECT_EQ(dashboard->runCommandLine("STATUS"), kl::comms::CommandLineExit::CommandFailed);
        return reasons();
    }
};

TEST_F(ConnectFailureTest, EachFailureOfTheConnectionHasOneReasonInEveryFamily) {
    const struct {
        const char* name;
        QString address;
        quint16 port;
        QString reason;
    } cases[] = {
        {"refused", kl::test::freshLoopbackAddress(), closedPort(), "Connection refused"},
        {"no route", NoRouteAddress, 3001, "no route to " + NoRouteAddress},
        {"name not found", "nowhere.invalid", 3001,
         "the host name \"nowhere.invalid\" was not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clocksAt(c.address, c.port);
        const QMap<QString, QString> found = runStatus();
        for (const char* clock : {"Gate", "Dock", "Lobby", "Door"}) {
            SCOPED_TRACE(clock);
            // The ZKTeco client names the address and port ahead of the reason.
            EXPECT_TRUE(found.value(clock).endsWith(c.reason))
                << found.value(clock).toStdString() << "\n"
                << dataLines("ERROR.TXT").join('\n').toStdString();
        }
    }
}

// A clock that takes the connection and never answers is the one case of no answer in time,
// said with the clock's own time-out.
TEST_F(ConnectFailureTest, ASilentClockIsNoAnswerWithinItsTimeOut) {
    const kl::test::UnansweredPort silent;
    ASSERT_NE(silent.port(), 0);
    clocksAt("127.0.0.1", silent.port());
    site.clocks.resize(2); // the legacy and the R7 clock take the port of their profile
    const QMap<QString, QString> found = runStatus();
    for (const char* clock : {"Gate", "Dock"}) {
        SCOPED_TRACE(clock);
        EXPECT_EQ(found.value(clock), "no answer within 1 s")
            << dataLines("ERROR.TXT").join('\n').toStdString();
    }
}

// A legacy clock that refuses a command answers NACK at once: the reason says it refused,
// neither that it never answered nor that the program could not read the refusal.
TEST_F(ConnectFailureTest, ALegacyClockThatAnswersNackRefusedTheCommand) {
    ASSERT_TRUE(sim.start(R"({"default": {"payload": "NACK"}})"));
    site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
    writeSite();
    ASSERT_TRUE(load());
    for (const char* keyword : {"STATUS", "GETVER"}) {
        SCOPED_TRACE(keyword);
        dashboard->runCommandLine(keyword);
        const QStringList errors = dataLines("ERROR.TXT");
        EXPECT_EQ(reasons().value("Gate"), "the clock refused the command (it answered NACK)")
            << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.filter("Formating problem").isEmpty())
            << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.filter("Type mismatch").isEmpty()) << errors.join('\n').toStdString();
    }
}

// STOP ends a run whose clocks are addressed by host name while the name server never
// answers: the resolver's own time-outs (seconds, whatever the clock's time-out) hold nobody.
TEST_F(ConnectFailureTest, StopEndsAHostNameLookUpInEveryFamily) {
    QUdpSocket silentNameServer; // takes the questions and answers none
    ASSERT_TRUE(silentNameServer.bind(QHostAddress::LocalHost, 0));
    kl::platform::net::setNameServers({"127.0.0.1"}, silentNameServer.localPort());
    const auto restore = qScopeGuard([] { kl::platform::net::setNameServers({}); });
    clocksAt("clock.test", 80);
    site.clocks.resize(3); // the families whose transfers look the name up themselves
    writeSite();
    ASSERT_TRUE(load());
    QElapsedTimer run;
    QTimer::singleShot(300, [this] { app.flags.StopRequested = true; });
    run.start();
    dashboard->runCommandLine("STATUS");
    EXPECT_LT(run.elapsed(), 2000) << dataLines("ERROR.TXT").join('\n').toStdString();
    EXPECT_TRUE(silentNameServer.hasPendingDatagrams() || silentNameServer.waitForReadyRead(0))
        << "the name was not asked of the name server the lookups are pointed at";
}

} // namespace
