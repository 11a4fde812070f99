// A signal at any instant of a run's start, from the program's first line on: the run ends
// with exit 6 and its own words in both run files, never by the signal's own action, and never
// leaving the previous run's result to be read as this one's.

#include <signal.h>

#include <gtest/gtest.h>

#include <QTcpServer>

#include "command_line_program_fixture.h"
#include "signalled_run.h"

namespace {

using kl::test::CommandLineProgramTest;
using kl::test::GenerousWaitMs;

enum class Instant {
    // Sent as the program is spawned and held blocked over the spawn, so that it arrives at the
    // program's first line whatever the machine's speed.
    FirstLine,
    // Once the windowed program runs, before its window system is up.
    WindowedProgramRuns,
    // Once the run asks its clock, which never answers.
    ClockAsked,
};

struct StartSignal {
    const char* name;
    QStringList arguments;
    Instant instant;
};

void PrintTo(const StartSignal& signal, std::ostream* out) {
    *out << signal.name;
}

class SignalDuringTheStart : public CommandLineProgramTest,
                             public ::testing::WithParamInterface<StartSignal> {
protected:
    // The previous run went through: a calling program that finds its files after this run
    // would read a success.
    void writePreviousRunFiles() {
        folder.writeFile("Data/CMD_STATUS.TXT",
                         (Header + "\r\n01/03/2022,10:00:00,0001.0001,Gate,IP:127.0.0.1,Success\r\n"
                                   "01/03/2022,10:00:01,,,,Finished RTVWITHCLEAR\r\n")
                             .toLatin1());
        folder.writeFile("Data/ERROR.TXT", "Start RTVWITHCLEAR\r\nFinished\r\n");
    }

    QTcpServer silentClock;
};

TEST_P(SignalDuringTheStart, EndsTheRunWithItsOwnWords) {
    const StartSignal& signal = GetParam();
    ASSERT_TRUE(silentClock.listen(QHostAddress::LocalHost));
    site.clocks = {kl::test::tcpClock("1", "Gate", silentClock.serverPort())};
    writePreviousRunFiles();
    if (signal.instant == Instant::FirstLine)
        program.setChildProcessModifier([] {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, SIGTERM);
            ::sigprocmask(SIG_BLOCK, &held, nullptr);
        });
    startProgram(signal.arguments);
    ASSERT_TRUE(program.waitForStarted(GenerousWaitMs));
    switch (signal.instant) {
    case Instant::FirstLine:
        break;
    case Instant::WindowedProgramRuns:
        ASSERT_TRUE(
            kl::test::waitGenerously([&] { return windowedProgramRuns(program.processId()); }));
        break;
    case Instant::ClockAsked:
        ASSERT_TRUE(silentClock.waitForNewConnection(GenerousWaitMs)) << "no clock was asked";
        break;
    }

    EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGTERM), kl::test::SignalEndBoundMs);
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal's own action";
    EXPECT_EQ(program.exitCode(), CommandFailed);
    kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
    EXPECT_TRUE(resultMessages().filter("Success").isEmpty())
        << resultMessages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Instants, SignalDuringTheStart,
    ::testing::Values(
        StartSignal{"AtTheFirstLine", {"RTVWITHCLEAR"}, Instant::FirstLine},
        StartSignal{
            "AtTheFirstLineOfARunShowingItsWindow", {"RTVWITHCLEAR", "/S"}, Instant::FirstLine},
        StartSignal{
            "OnceTheWindowedProgramRuns", {"RTVWITHCLEAR", "/S"}, Instant::WindowedProgramRuns},
        StartSignal{"OnceTheClockIsAsked", {"RTVWITHCLEAR", "/S"}, Instant::ClockAsked}),
    [](const ::testing::TestParamInfo<StartSignal>& info) { return info.param.name; });

} // namespace
