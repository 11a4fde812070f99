// The clock service buttons' tools, each against the simulator of the clock family it serves.
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "clock_service/clock_ping.h"
#include "clock_service/direction_mode.h"
#include "clock_service/service_buttons.h"
#include "clock_service/site_clock_change.h"
#include "clock_service/zk_admin_removal.h"
#include "comms/clock_dispatch.h"
#include "comms/program_clocking_store.h"
#include "devices/r7/r7_family_branch.h"
#include "devices/zk/vf_series_sim.h"
#include "devices/zk/zk_client.h"
#include "support/generous_wait.h"
#include "support/r7_program_fixture.h"
#include "support/scoped_environment.h"
#include "support/scripted_dialogs.h"
#include "support/test_run_session.h"

using namespace std::chrono_literals;

namespace kl::test {
namespace {

using platform::MsgBoxAnswer;

// Site and clock are each trimmed and zero-padded to four digits, site first: "12" and "3" give
// 00120003. Values above 9999, negatives, empty text and non-digits give no payload.
TEST(NewSiteClock, FourDigitsEachSiteFirst) {
    const struct {
        QString site;
        QString clock;
        std::optional<QString> payload;
    } cases[] = {
        {"12", "3", "00120003"}, {"0012", "03", "00120003"},   {" 7 ", "9999", "00079999"},
        {"0", "0", "00000000"},  {"10000", "1", std::nullopt}, {"-1", "1", std::nullopt},
        {"1", "", std::nullopt}, {"A1", "1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock_service::strNewSiteClock(c.site, c.clock), c.payload)
            << c.site.toStdString() << "." << c.clock.toStdString();
}

// Disabled clears every flag, Simple turns on the keys with IN and OUT, and Complex adds both
// break keys. The transfer key ends up off in every mode.
TEST(DirectionChoice, FlagsOfEachModeAndTransferNeverSet) {
    namespace Choice = clock_service::DirectionChoice;
    const struct {
        qint32 choice;
        std::array<bool, 6> flags; // keys enabled, IN, OUT, unpaid, paid, transfer
    } cases[] = {
        {Choice::Disabled, {false, false, false, false, false, false}},
        {Choice::Simple, {true, true, true, false, false, false}},
        {Choice::Complex, {true, true, true, true, true, false}},
    };
    for (const auto& c : cases) {
        model::ClockRecord clock;
        // All flags start true, so each case shows what the mode clears as well as what it sets.
        clock.DirectionModeComplex = clock.ClockInKey = clock.ClockOutKey = clock.UnpaidBreakKey =
            clock.PaidBreakKey = clock.TransferKey = true;
        clock_service::applyDirectionChoice(clock, c.choice);
        EXPECT_EQ(
            (std::array<bool, 6>{clock.DirectionModeComplex, clock.ClockInKey, clock.ClockOutKey,
                                 clock.UnpaidBreakKey, clock.PaidBreakKey, clock.TransferKey}),
            c.flags)
            << c.choice;
    }
}

TEST(PingStart, OnlyAnAddressOrAHostNameIsPassedOn) {
    // With the override unset, the default terminal name is expected.
    qunsetenv("KESTRELINK_TERMINAL");
    for (const QString host : {"127.0.0.1", "clock-7.example.invalid", "till"}) {
        const std::optional<clock_service::ProgramStart> start = clock_service::pingStart(host);
        ASSERT_TRUE(start) << host.toStdString();
        EXPECT_EQ(start->program, "x-terminal-emulator");
        EXPECT_EQ(start->arguments, QStringList({"-e", "ping", "-c", "3", host}));
    }
    // Hosts that are empty or blank, that start with a dash, that contain spaces or shell
    // characters, or that have an empty label are all refused.
    for (const QString host : {"", " ", "-f", "--help", "127.0.0.1 -f", "a;reboot", "$(id)",
                               "host name", "a..b", "-127.0.0.1"})
        EXPECT_FALSE(clock_service::pingStart(host)) << host.toStdString();
}

// The ping runs through a stand-in terminal that runs its command with the output in a file.
TEST(Ping, StartsThreeEchoRequestsToTheHost) {
    TempProgramFolder folder;
    const QString output = folder.filePath("ping.txt");
    // The script drops the first argument ("-e") with shift and execs the rest, writing both
    // output streams to ping.txt.
    folder.writeFile("terminal.sh",
                     "#!/bin/sh\nshift\nexec \"$@\" > '" + output.toUtf8() + "' 2>&1\n");
    QFile::setPermissions(folder.filePath("terminal.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("KESTRELINK_TERMINAL", folder.filePath("terminal.sh").toUtf8());
    state::AppContext app;
    ScriptedDialogs dialogs;
    const bool started = clock_service::cmdPing(app, "127.0.0.1");
    // Unset at once, so later tests see the default terminal again.
    qunsetenv("KESTRELINK_TERMINAL");
    ASSERT_TRUE(started);
    // A successful start asks no box.
    EXPECT_TRUE(dialogs.asked().empty());
    QByteArray said;
    const auto cannotRun = [&] {
        return said.contains("Operation not permitted") || said.contains("not found");
    };
    // Polls until ping's summary appears, or until its output shows it cannot run here, in which
    // case the test skips.
    kl::test::waitGenerously([&] {
        said = folder.readFile("ping.txt");
        return said.contains("packets transmitted") || cannotRun();
    });
    if (cannotRun())
        GTEST_SKIP() << "ping cannot run here: " << said.toStdString();
    EXPECT_TRUE(said.contains("3 packets transmitted, 3 received")) << said.toStdString();
}

// Without a terminal emulator the person is told which program is missing and how to get it.
TEST(Ping, AMissingTerminalIsNamedInABox) {
    // Both the override and every PATH entry are removed, so no terminal program can be found.
    qunsetenv("KESTRELINK_TERMINAL");
    QTemporaryDir emptyBin;
    kl::test::ScopedEnvironmentVariable path("PATH", emptyBin.path().toLocal8Bit());
    TempProgramFolder folder;
    state::AppContext app;
    ScriptedDialogs dialogs;
    EXPECT_FALSE(clock_service::cmdPing(app, "127.0.0.1"));
    // Exactly one box, naming the missing program and how to install it.
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, "Ping");
    EXPECT_TRUE(dialogs.asked()[0].text.contains("\"x-terminal-emulator\" was not found"));
    EXPECT_TRUE(dialogs.asked()[0].text.contains("sudo apt-get install xterm"));
}

TEST(Ping, AHostThatIsNoAddressIsRefusedWithABox) {
    TempProgramFolder folder;
    state::AppContext app;
    ScriptedDialogs dialogs;
    // Answers the refusal box with Ok.
    dialogs.queueAnswer(MsgBoxAnswer::Ok);
    EXPECT_FALSE(clock_service::cmdPing(app, "-f 127.0.0.1"));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].title, "Ping");
}

// The R7-series buttons on clock 1.2 of the R7 fixture.
class R7ServiceButtons : public R7ProgramTest {
protected:
    settings_tools::ClockCommandRunner runner() {
        return [this](qint16 index, model::CommandCode command) {
            return comms::keptOutcome(app.run, kl::test::sendToBranch(app, branch, index, command));
        };
    }
    // Each entry ends with the body after a space, so the prefix checks include that trailing
    // space.
    QStringList requests() const {
        QStringList seen;
        for (const R7Request& request : sim->journal())
            seen << request.method + ' ' + request.path + ' ' + QString::fromUtf8(request.body);
        return seen;
    }
    QStringList boxes() const {
        QStringList asked;
        for (const auto& a : dialogs.asked())
            asked << a.title + ": " + a.text;
        return asked;
    }

    ScriptedDialogs dialogs;
    comms::ProgramClockingStore clockings{app};
    devices::r7::R7FamilyBranch branch{familyServices.services(), facts(), clockings};
};

// The dealer reset stops after its single refused request. It shows one failure box with the
// support line and leaves CommandSucceeded at 0.
TEST_F(R7ServiceButtons, ResetDealerWithARefusedDealerShowsOneBoxAndKeepsTheLogo) {
    startClock({{"faults", QJsonObject{{"POST /API/Model", QJsonObject{{"status", 500}}}}}});
    clock_service::cmdFactoryDefaultVersion(app, runner(), 0);

    ASSERT_EQ(requests().size(), 1);
    EXPECT_TRUE(requests()[0].startsWith("POST /API/Model ")) << requests()[0].toStdString();
    EXPECT_EQ(boxes(), QStringList({"Tempovant TimeClock Firmware Upload: Sorry Time Clock "
                                    "command failed.\r\n" +
                                    clock_service::supportLine()}));
    EXPECT_EQ(app.run.CommandSucceeded, 0);
}

// The dealer name and slogan from settings are sent as the Dealer and Slogan fields of the JSON
// body, with no box.
TEST_F(R7ServiceButtons, DealerTextsOfVeldaAndOfTheMaker) {
    startClock();
    app.settings.DealerName_Velda = "Velda";
    app.settings.DealerSlogan_Velda = "On time";
    clock_service::cmdVeldaVersion(app, runner(), 0);
    ASSERT_EQ(requests().size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(sim->journal()[0].body).object();
    EXPECT_EQ(sent["Dealer"].toString(), "Velda");
    EXPECT_EQ(sent["Slogan"].toString(), "On time");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(R7ServiceButtons, ModelButtonSetsItsVariant) {
    startClock();
    // The model text is passed to the clock unchanged.
    clock_service::cmdSetR7Model(app, runner(), 0, "Z7-UZI");
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(sim->journal()[0].body).object()["Model"].toString(),
              "Z7-UZI");
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(R7ServiceButtons, AdminRemovalAsksFirstThenDemotesAll) {
    startClock();
    // A No at the warning sends nothing to the clock.
    dialogs.queueAnswer(MsgBoxAnswer::No);
    clock_service::cmdRemoveR7SeriesAdmin(app, runner(), 0);
    EXPECT_TRUE(sim->journal().isEmpty());

    dialogs.queueAnswer(MsgBoxAnswer::Yes);
    clock_service::cmdRemoveR7SeriesAdmin(app, runner(), 0);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_TRUE(requests()[0].startsWith("POST /API/Demote "));
    EXPECT_TRUE(app.run.LastResultOk);
    // On success the message log gets a line for clock 1.2, with two spaces before the dash.
    EXPECT_TRUE(app.messageLog.text().contains("Clock # 1.2  - Admins are now removed"));
    EXPECT_EQ(dialogs.asked().size(), 2); // the two warnings, no failure box
}

// A ZKTeco clock on the simulator at the clocks' fixed port; the window's copy names it 1.7.
class ZkAdminRemoval : public ::testing::Test {
protected:
    // The site and clock numbers make the log and boxes name clock 1.7. The simulator runs on a
    // fresh loopback address at port 4370.
    void start(const QString& knobs) {
        clock.SiteNumber = "1";
        clock.ClockNumber = "7";
        clock.IPAddress = freshLoopbackAddress();
        // The knobs are pasted after paceMs, so they must be empty or begin with a comma to keep
        // the JSON valid.
        ASSERT_TRUE(sim.start(QString(R"({"clocks": [{"paceMs": 0%1}]})").arg(knobs).toLatin1(),
                              clock.IPAddress, 4370))
            << sim.errorText().toStdString();
    }
    bool remove() {
        // Queues the Yes for the removal warning before each call.
        dialogs.queueAnswer(MsgBoxAnswer::Yes);
        return clock_service::cmdRemoveZKAdmin(app, &client, clock);
    }
    QString lastBox() const { return dialogs.asked().back().text; }

    state::AppContext app;
    ScriptedDialogs dialogs;
    model::ClockRecord clock;
    VfSeriesSim sim;
    // Timeouts of at most a second keep the timing-out case short.
    devices::zk::ZkClient client{devices::zk::ZkTimeouts{1000ms, 300ms, 100ms}};
};

TEST_F(ZkAdminRemoval, RemovedAdministratorsAreReportedAndTheSessionClosed) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    EXPECT_TRUE(remove());
    EXPECT_TRUE(app.messageLog.text().contains("Clock # 1.7  - Admins are now removed"));
    EXPECT_EQ(lastBox(), "Time Clock configuration has changed.");
    const QList<int> codes = sim.codes();
    // The clock received command code 20, the code the refusal test makes the simulator reject.
    EXPECT_TRUE(codes.contains(20));
    EXPECT_EQ(codes.last(), 1001); // CMD_EXIT
}

TEST_F(ZkAdminRemoval, ARefusedRemovalIsNoSuccessThoughTheClockConnected) {
    // Only code 20 is rejected, so the connection succeeds but the removal fails, and no success
    // line is logged.
    ASSERT_NO_FATAL_FAILURE(start(R"(, "ackError": [20])"));
    EXPECT_FALSE(remove());
    EXPECT_FALSE(app.messageLog.text().contains("Admins are now removed"));
    EXPECT_TRUE(app.messageLog.text().contains("Clock # 1.7 - > "));
    EXPECT_EQ(lastBox(), "Couldn't change Time Clock configuration.\r\nPlease try again, Time "
                         "Clock my have been in use.");
}

TEST_F(ZkAdminRemoval, AClockThatRefusesTheConnectionTimesOut) {
    // The simulator refuses the connection, so the log reports a timeout and the failure box
    // follows.
    ASSERT_NO_FATAL_FAILURE(start(R"(, "refuseConnect": true)"));
    EXPECT_FALSE(remove());
    EXPECT_TRUE(app.messageLog.text().contains("Clock # 1.7 - > Timed Out"));
    EXPECT_TRUE(lastBox().startsWith("Couldn't change Time Clock configuration."));
}

} // namespace
} // namespace kl::test
