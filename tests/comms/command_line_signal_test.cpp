// Signals to a command-line run (kill, timeout, a shutdown, Ctrl+C) against an R7-series clock
// (its simulator): the run stops as STOP stops it, says so in its run files and exit code, and
// loses or writes twice no clocking.
#include <signal.h>

#include <gtest/gtest.h>

#include <QJsonObject>

#include "../devices/r7/r7_clock_sim.h"
#include "command_line_program_fixture.h"
#include "signalled_run.h"
#include "support/generous_wait.h"
#include "support/http_test_server.h"

namespace {

using kl::test::CommandLineProgramTest;

// Three pages of 50.
constexpr int ClockingsHeld = 120;

class CommandLineSignalTest : public CommandLineProgramTest {
protected:
    // An R7-series clock holding ClockingsHeld clockings, answering with `faults`.
    void startClock(const QJsonObject& faults) {
        ASSERT_TRUE(r7.start(
            {{"user", ""}, {"password", ""}, {"generate", ClockingsHeld}, {"faults", faults}}))
            << r7.failure().toStdString();
        kl::test::TestClock dock = kl::test::tcpClock("1", "Dock", r7.port());
        dock.family = kl::model::DeviceFamily::R7;
        site.clocks = {dock};
    }

    // Waits until the clock has received `count` requests `method` to `path`.
    bool clockReceived(const QString& method, const QString& path, int count) {
        return kl::test::waitGenerously([&] {
            int seen = 0;
            for (const kl::test::R7Request& request : r7.journal())
                seen += request.method == method && request.path.section('?', 0, 0) == path;
            return seen >= count;
        });
    }

    // Waits until the program has said `text` on standard error.
    bool saidOnStandardError(const QString& text) {
        return kl::test::waitGenerously([&] {
            m_said += QString::fromLocal8Bit(program.readAllStandardError());
            return m_said.contains(text);
        });
    }
    // All the program said on standard error, once it has ended.
    QString everythingSaid() const { return m_said + standardError(); }

    void signalProgram(int number) { ASSERT_EQ(::kill(pid_t(program.processId()), number), 0); }

    // A run to its end: every clocking the clock held is in the export file once.
    void expectEveryClockingExportedOnceByARerun() {
        ASSERT_TRUE(runProgram({"RTVWITHCLEAR"}));
        EXPECT_EQ(exitCode, 0) << standardError().toStdString();
        const QByteArray exported = folder.readFile("Data/Transactions.txt");
        EXPECT_EQ(exported.count("\r\n"), ClockingsHeld) << exported.constData();
        // The simulator's clocking n is clocked at 14:mm:ss, n seconds past 14:00.
        for (int n = 1; n <= ClockingsHeld; ++n) {
            const QString time = QString("14:%1:%2")
                                     .arg(n / 60, 2, 10, QLatin1Char('0'))
                                     .arg(n % 60, 2, 10, QLatin1Char('0'));
            EXPECT_EQ(exported.count(time.toLatin1()), 1) << time.toStdString();
        }
    }

    kl::test::R7ClockSim r7;

private:
    QString m_said;
};

struct StopSignal {
    int number;
    const char* name;
    // The run shows its window ("/S"), in the windowed program.
    bool shown = false;
};

void PrintTo(const StopSignal& signal, std::ostream* out) {
    *out << signal.name << (signal.shown ? " to a run with /S" : "");
}

class SignalDuringADownload : public CommandLineSignalTest,
                              public ::testing::WithParamInterface<StopSignal> {};

// The clock's second page comes at 1,100 bytes a second, just above the floor, and 64 MiB long:
// without a stop the run would hold for hours. The signal ends it at once, after the first page
// was saved and cleared, also a run that shows its window; the rerun brings the rest.
TEST_P(SignalDuringADownload, StopsTheRunSaysWhyAndLosesNothing) {
    const StopSignal& signal = GetParam();
    startClock(
        {{"GET /API/Clockings", QJsonObject{{"from", 2},
                                            {"times", 1},
                                            {"drip", QJsonObject{{"bytesPerSecond", 1'100},
                                                                 {"length", 64 * 1024 * 1024}}}}}});
    startProgram(signal.shown ? QStringList{"RTVWITHCLEAR", "/S"} : QStringList{"RTVWITHCLEAR"});
    ASSERT_TRUE(clockReceived("GET", "/API/Clockings", 2));
    EXPECT_EQ(windowedProgramRuns(program.processId()), signal.shown);
    signalProgram(signal.number);

    ASSERT_TRUE(programEnded()) << "the program went on after " << signal.name;
    EXPECT_EQ(exitStatus, QProcess::NormalExit);
    EXPECT_EQ(exitCode, CommandFailed);
    kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", signal.name);
    const QStringList messages = resultMessages();
    EXPECT_EQ(messages.filter("50 clockings saved").size(), 1) << messages.join('\n').toStdString();
    const QString stopped = QString("RTVWITHCLEAR: stopped before the run ended by ") + signal.name;
    EXPECT_TRUE(everythingSaid().contains(stopped)) << everythingSaid().toStdString();

    expectEveryClockingExportedOnceByARerun();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringADownload,
    ::testing::Values(StopSignal{SIGTERM, "SIGTERM"}, StopSignal{SIGINT, "SIGINT"},
                      StopSignal{SIGHUP, "SIGHUP"}, StopSignal{SIGTERM, "SIGTERM", true}),
    [](const ::testing::TestParamInfo<StopSignal>& info) {
        return std::string(info.param.name) + (info.param.shown ? "_InItsWindow" : "");
    });

// A clear of the first page, saved, that the clock holds back: before it clears, or cleared
// with its answer held back.
struct HeldClear {
    const char* name;
    QJsonObject fault;
    // The rerun meets the page still on the clock.
    bool pageLeftOnTheClock;
};

void PrintTo(const HeldClear& clear, std::ostream* out) {
    *out << clear.name;
}

class SignalDuringAHeldClear : public CommandLineSignalTest,
                               public ::testing::WithParamInterface<HeldClear> {};

// SIGTERM while the clock holds back the clear: the run ends within a second or so, says so,
// and the clear is not taken for done. The rerun leaves out what the clock still holds as
// saved before, and every clocking is in the export once.
TEST_P(SignalDuringAHeldClear, EndsTheRunAtOnceAndLosesNothing) {
    startClock({{"DELETE /API/Clockings", GetParam().fault}});
    startProgram({"RTVWITHCLEAR"});
    ASSERT_TRUE(clockReceived("DELETE", "/API/Clockings", 1));

    EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGTERM), kl::test::SignalEndBoundMs);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), CommandFailed);
    kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
    const QStringList messages = resultMessages();
    EXPECT_EQ(messages.filter("50 clockings saved").size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.filter("Success").isEmpty()) << messages.join('\n').toStdString();

    expectEveryClockingExportedOnceByARerun();
    EXPECT_EQ(resultMessages().filter("50 clockings left out as saved before").size(),
              GetParam().pageLeftOnTheClock ? 1 : 0)
        << resultMessages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Clears, SignalDuringAHeldClear,
    ::testing::Values(HeldClear{"BeforeTheClockClears", QJsonObject{{"times", 1}, {"delay", 600}},
                                true},
                      HeldClear{"ClearedItsAnswerHeldBack",
                                QJsonObject{{"times", 1}, {"delayAnswer", 600}}, false}),
    [](const ::testing::TestParamInfo<HeldClear>& info) { return info.param.name; });

// Two signals at once: the second ends the program in its handler, as the signal alone would,
// whatever the first set going. The rerun meets the page still on the clock, and writes it
// neither twice nor not at all.
TEST_F(CommandLineSignalTest, ASecondSignalEndsTheProgramAtOnce) {
    startClock({{"DELETE /API/Clockings", QJsonObject{{"times", 1}, {"delay", 600}}}});
    startProgram({"RTVWITHCLEAR"});
    ASSERT_TRUE(clockReceived("DELETE", "/API/Clockings", 1));
    // Held stopped while both come, so that neither is taken before the other arrives.
    signalProgram(SIGSTOP);
    signalProgram(SIGTERM);
    signalProgram(SIGINT);
    signalProgram(SIGCONT);

    ASSERT_TRUE(programEnded()) << "the program went on after a second signal";
    EXPECT_EQ(exitStatus, QProcess::CrashExit);

    expectEveryClockingExportedOnceByARerun();
    EXPECT_EQ(resultMessages().filter("50 clockings left out as saved before").size(), 1)
        << resultMessages().join('\n').toStdString();
}

// SIGTERM while the update server trickles the time-zone definitions at a byte a second: the
// update ends within a second or so, and the run files name the signal by the command it
// stopped.
TEST_F(CommandLineSignalTest, ASignalDuringATricklingTimeZoneUpdateNamesItself) {
    kl::test::HttpTestServer server;
    ASSERT_TRUE(server.answerPaced(100'000, 1, std::chrono::seconds(1)))
        << server.failure().toStdString();
    site.moreData = {"AppUpdateURL=" + server.hostAndPath()};
    startProgram({"UPDATE_TIMEZONE_DEFINITIONS"});
    ASSERT_TRUE(
        kl::test::waitGenerously([&] { return server.requests("GET /TimeZoneDetails.txt") == 1; }));

    EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGTERM), kl::test::SignalEndBoundMs);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), CommandFailed);
    kl::test::expectStoppedBySignal(folder, "UPDATE_TIMEZONE_DEFINITIONS", "SIGTERM");
}

} // namespace
