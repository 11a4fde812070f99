#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "base/network_probes.h"
#include "state/app_context.h"
#include "support/dnsmasq_server.h"
#include "support/pinned_clock.h"
#include "support/scripted_dialogs.h"
#include "support/temp_program_folder.h"

using kl::base::blnPingHost;
using kl::base::strDnsLookup;
using kl::test::DnsmasqServer;

namespace {

class DnsLookup : public ::testing::Test {
protected:
    // Every lookup test depends on the fixture server, so a failed start stops the test and prints
    // the server's reason.
    void SetUp() override { ASSERT_TRUE(server.running()) << server.failure().toStdString(); }

    QString lookup(const QString& name, const QString& servers = "127.0.0.1") const {
        // Every server in the list is asked on the fixture server's port, which is why the second
        // server in ServersAreAskedInListOrder is started on that same port.
        return strDnsLookup(name, servers, server.port());
    }

    DnsmasqServer server{"127.0.0.1",
                         0,
                         {"--host-record=clock.test,10.1.2.3", "--cname=alias.test,clock.test",
                          "--host-record=several.test,10.0.0.7",
                          "--host-record=several.test,10.0.0.5", "--host-record=zero.test,0.0.0.0",
                          "--txt-record=textonly.test,no address here"}};
};

TEST_F(DnsLookup, HostRecordResolves) {
    EXPECT_EQ(lookup("clock.test"), "10.1.2.3");
}

TEST_F(DnsLookup, CnameAnswerGivesTheARecordAfterIt) {
    EXPECT_EQ(lookup("alias.test"), "10.1.2.3");
}

TEST_F(DnsLookup, SeveralARecordsGiveTheFirstInAnswerOrder) {
    EXPECT_EQ(lookup("several.test"), "10.0.0.7");
}

TEST_F(DnsLookup, NoUsableAddressGivesEmptyText) {
    for (const char* name : {"unknown.test", "textonly.test", "zero.test", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lookup(name), QString());
    }
}

TEST_F(DnsLookup, EveryLookupReachesTheServer) {
    EXPECT_EQ(lookup("clock.test"), "10.1.2.3");
    EXPECT_EQ(lookup("clock.test"), "10.1.2.3");
    // Both identical lookups reach the server, so answers are not kept between calls.
    EXPECT_EQ(server.queriesFor("clock.test", 2), 2);
}

TEST_F(DnsLookup, ListEntriesThatAreNoAddressAreSkipped) {
    // Surrounding spaces and a token that is no address are skipped, and only one query is sent.
    EXPECT_EQ(lookup("clock.test", "  not-an-address 127.0.0.1 "), "10.1.2.3");
    EXPECT_EQ(server.queriesFor("clock.test", 1), 1);
}

TEST_F(DnsLookup, ServersAreAskedInListOrder) {
    DnsmasqServer second("127.0.0.2", server.port(), {"--host-record=clock.test,10.9.9.9"});
    ASSERT_TRUE(second.running()) << second.failure().toStdString();

    EXPECT_EQ(lookup("clock.test", "127.0.0.2 127.0.0.1"), "10.9.9.9");
    EXPECT_EQ(lookup("clock.test", "127.0.0.1 127.0.0.2"), "10.1.2.3");
    EXPECT_EQ(server.queriesFor("clock.test", 1), 1);
    EXPECT_EQ(second.queriesFor("clock.test", 1), 1);
}

TEST_F(DnsLookup, ASilentFirstServerHandsOnToTheNext) {
    // Nothing listens on 127.0.0.3: loopback refuses at once and the resolver moves on.
    EXPECT_EQ(lookup("clock.test", "127.0.0.3 127.0.0.1"), "10.1.2.3");
    // The silent address is skipped, so the working server sees the name exactly once.
    EXPECT_EQ(server.queriesFor("clock.test", 1), 1);
}

class PingHost : public ::testing::Test {
protected:
    // Both switches are on, so any reported failure would land in the audit log; an empty log
    // therefore means nothing was reported.
    void SetUp() override {
        app.settings.AuditLogEnabled = true;
        app.settings.LogGeneralErrors = true;
    }

    QByteArray auditLog() const { return folder.readFile("Logs/General Logs/Audit_20261211.log"); }

    kl::test::TempProgramFolder folder;
    kl::test::PinnedClock clock{QDateTime(QDate(2026, 12, 11), QTime(9, 0))};
    kl::test::ScriptedDialogs dialogs;
    kl::state::AppContext app;
};

TEST_F(PingHost, LoopbackAnswersThroughTheRawSocket) {
    // Tests run as root: the raw socket is granted, so the ping program is never needed.
    kl::platform::net::EchoOptions options;
    // A program path that does not exist would be reported in the log if the probe fell back to
    // it.
    options.pingProgram = "/nonexistent/ping";
    EXPECT_TRUE(blnPingHost(app.reporter, "127.0.0.1", options));
    EXPECT_TRUE(auditLog().isEmpty());
}

TEST_F(PingHost, LoopbackAnswersThroughTheSystemPing) {
    kl::platform::net::EchoOptions options;
    options.systemPingOnly = true;
    EXPECT_TRUE(blnPingHost(app.reporter, "127.0.0.1", options));
    EXPECT_TRUE(auditLog().isEmpty());
}

TEST_F(PingHost, TextThatIsNoAddressGivesFalseWithoutSending) {
    // A missing ping program would be reported if anything were tried.
    kl::platform::net::EchoOptions options;
    options.pingProgram = "/nonexistent/ping";
    for (bool systemPingOnly : {false, true}) {
        options.systemPingOnly = systemPingOnly;
        for (const char* address : {"", "clock.test", "127.0.0", "256.1.1.1", "0.0.0.0"}) {
            SCOPED_TRACE(address);
            EXPECT_FALSE(blnPingHost(app.reporter, address, options));
        }
    }
    EXPECT_TRUE(auditLog().isEmpty());
}

TEST_F(PingHost, PingThatCannotRunIsReportedWithoutABox) {
    kl::platform::net::EchoOptions options;
    options.systemPingOnly = true;
    options.pingProgram = "/nonexistent/ping";
    EXPECT_FALSE(blnPingHost(app.reporter, "127.0.0.1", options));
    EXPECT_TRUE(auditLog().contains("Echo request to 127.0.0.1 failed: Cannot start "
                                    "/nonexistent/ping"))
        << auditLog().toStdString();
    // The failure goes only to the log; ScriptedDialogs records that no dialog was asked.
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(PingHost, EventsKeepRunningWhileTheProbeWaits) {
    // The ping program answers only once a timer of this thread has written to its pipe: a
    // probe that held the thread would wait out its time-out and give false.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("answer");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString program = dir.filePath("ping");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script's open of the FIFO for reading blocks until a writer opens the other end, and
    // then the script exits 0.
    script.write("#!/bin/sh\nread -r answer < '" + QFile::encodeName(pipe) + "'\nexit 0\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    QTimer answer;
    answer.setSingleShot(true);
    // Until the program has the pipe open the write end cannot be opened: the timer tries again.
    QObject::connect(&answer, &QTimer::timeout, [&pipe, &answer] {
        // Opening a FIFO for writing with O_NONBLOCK fails while no reader has it open, so the
        // timer tries again every millisecond.
        const int end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (end < 0) {
            answer.start(1);
            return;
        }
        EXPECT_EQ(::write(end, "x\n", 2), 2);
        ::close(end);
    });
    answer.start(0);
    kl::platform::net::EchoOptions options;
    options.systemPingOnly = true;
    options.pingProgram = program;
    EXPECT_TRUE(blnPingHost(app.reporter, "127.0.0.1", options));
    // An inactive timer shows that the write took place while blnPingHost was waiting.
    EXPECT_FALSE(answer.isActive());
}

} // namespace
