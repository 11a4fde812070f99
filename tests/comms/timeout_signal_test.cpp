// `timeout` and other senders that signal a command-line run more than once for one stop (the
// program, then its process group): the run ends at its next safe point with its own words and
// exit code, whatever the gap between the signals of one stop, also when they find the program
// ending.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "cloud_command_line_fixture.h"
#include "command_line_program_fixture.h"
#include "signalled_run.h"
#include "support/generous_wait.h"

namespace {

using kl::test::CommandLineProgramTest;

// A legacy clock that holds back its answer to the download for ten minutes.
class RunHeldByTheClock : public CommandLineProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start(R"({"clockings": ["0001.0001,I,1001,02/03/2026,08:00:00,,,,,,"],
                                  "replies": {"DLC": [{"delayMs": 600000}]}})"))
            << sim.errorText().toStdString();
        site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
        site.clocks[0].timeoutSeconds = 900;
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
    }

    // Waits until the clock holds the download's request.
    bool downloadAsked() const {
        return kl::test::waitGenerously([this] {
            for (const kl::test::SimFrame& frame : sim.frames())
                if (frame.code == "DLC")
                    return true;
            return false;
        });
    }

    // Waits until the program said on standard error that it took the signal.
    bool signalTaken() {
        return kl::test::waitGenerously([this] {
            m_said += QString::fromLocal8Bit(program.readAllStandardError());
            return m_said.contains("the run stops at its next safe point");
        });
    }

    void signalProgram(int number) { ASSERT_EQ(::kill(pid_t(program.processId()), number), 0); }

    // The run ended by itself, its run files whole, stopped by SIGTERM.
    void expectEndedWithItsOwnWords(int expectedExitCode) {
        ASSERT_TRUE(programEnded()) << "the program went on after the signal";
        EXPECT_EQ(exitStatus, QProcess::NormalExit);
        EXPECT_EQ(exitCode, expectedExitCode);
        kl::test::expectStoppedBySignal(folder, "RTVWITHCLEAR", "SIGTERM");
        const QString said = m_said + standardError();
        EXPECT_TRUE(said.contains("RTVWITHCLEAR: stopped before the run ended by SIGTERM"))
            << said.toStdString();
    }

private:
    QString m_said;
};

struct TimeoutUse {
    const char* name;
    QStringList options;
    int exitCode;
};

void PrintTo(const TimeoutUse& use, std::ostream* out) {
    *out << use.name;
}

class TimeoutRunsOut : public RunHeldByTheClock,
                       public ::testing::WithParamInterface<TimeoutUse> {};

// `timeout` runs out (its alarm, sent by the test rather than waited for): without
// --foreground it signals the program and then the program's process group.
TEST_P(TimeoutRunsOut, EndsTheRunWithItsOwnWords) {
    const TimeoutUse& use = GetParam();
    setEnvironment(program);
    program.start("timeout", use.options + QStringList{"3600", KL_KESTRELINK_PATH, "RTVWITHCLEAR"});
    ASSERT_TRUE(downloadAsked());
    signalProgram(SIGALRM);

    expectEndedWithItsOwnWords(use.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Timeout, TimeoutRunsOut,
                         ::testing::Values(TimeoutUse{"Plain", {}, 124},
                                           TimeoutUse{"PreservingStatus", {"--preserve-status"}, 6},
                                           TimeoutUse{"InTheForeground", {"--foreground"}, 124},
                                           TimeoutUse{"InTheForegroundPreservingStatus",
                                                      {"--foreground", "--preserve-status"},
                                                      6}),
                         [](const ::testing::TestParamInfo<TimeoutUse>& info) {
                             return info.param.name;
                         });

// Two SIGTERMs straight after each other, and the second after the program said it took the
// first: one stop.
TEST_F(RunHeldByTheClock, TwoSignalsOfOneStopBackToBackAreOne) {
    startProgram({"RTVWITHCLEAR"});
    ASSERT_TRUE(downloadAsked());
    signalProgram(SIGTERM);
    signalProgram(SIGTERM);

    expectEndedWithItsOwnWords(CommandFailed);
}

TEST_F(RunHeldByTheClock, ASignalOfTheSameStopAfterTheFirstWasTakenIsOne) {
    startProgram({"RTVWITHCLEAR"});
    ASSERT_TRUE(downloadAsked());
    signalProgram(SIGTERM);
    ASSERT_TRUE(signalTaken());
    signalProgram(SIGTERM);

    expectEndedWithItsOwnWords(CommandFailed);
}

// A run that ends by itself, and a program that then holds in its exit, its own objects ended,
// until the test lets it go.
class ProgramHeldInItsExit : public CommandLineProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start(R"({"clockings": ["0001.0001,I,1001,02/03/2026,08:00:00,,,,,,"]})"))
            << sim.errorText().toStdString();
        site.clocks = {kl::test::tcpClock("1", "Gate", sim.port())};
        ASSERT_EQ(::mkfifo(QFile::encodeName(holdFifo()).constData(), 0600), 0);
        extraEnvironment["LD_PRELOAD"] = KL_EXIT_HOLD_LIBRARY;
        extraEnvironment["KL_EXIT_HOLD"] = holdFifo();
    }

    // Waits until the program holds in its exit: the hold's end, which lets it go when closed;
    // -1 when the program did not come to it.
    int heldInItsExit() const {
        int hold = -1;
        kl::test::waitGenerously([&] {
            hold = ::open(QFile::encodeName(holdFifo()).constData(),
                          O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return hold >= 0;
        });
        return hold;
    }

private:
    QString holdFifo() const { return m_holdFolder.filePath("exit-hold"); }

    QTemporaryDir m_holdFolder;
};

// `timeout`'s two signals may come while the program is ending, its run over: they are one stop,
// and the program ends with its run's own words and exit code, not by the signal.
TEST_F(ProgramHeldInItsExit, TwoSignalsOfOneStopWhileItEndsLeaveTheRunsOwnEnd) {
    startProgram({"RTVWITHCLEAR"});
    const int hold = heldInItsExit();
    ASSERT_GE(hold, 0) << "the program did not come to its exit";
    EXPECT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    EXPECT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ::close(hold);

    ASSERT_TRUE(programEnded());
    EXPECT_EQ(exitStatus, QProcess::NormalExit);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(resultMessages().filter("Success").size(), 1)
        << resultMessages().join('\n').toStdString();
    const QStringList status = dataLines("CMD_STATUS.TXT");
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last().endsWith("Finished RTVWITHCLEAR")) << status.last().toStdString();
}

// A person's other signal is no part of the first one's stop: it ends the program at once, also
// while the run waits, as a stop does, for the cloud service's answer to an upload. (The same
// kind past the span is the stop signals' own test.)
using CloudUploadStopped = kl::test::CloudCommandLine;

TEST_F(CloudUploadStopped, AnotherSignalAfterTheFirstEndsTheProgramAtOnce) {
    const QString upload = "/APIv2/rest/Employees/Employees";
    ASSERT_TRUE(startSim(R"({"faults": [{"path": "/APIv2/rest/Employees/Employees",)"
                         R"( "method": "POST", "delayMs": 600000}]})"));
    folder.writeFile("Data/EmployeesToCloud.txt",
                     "EmployeeId,EmployeeFirstName,EmployeeLastName,EmployeeCardNumber,"
                     "EmployeeStatus\r\n,Ann,Lee,1234,Active\r\n");
    QProcess program;
    startProgram(program, "UPLOAD_EMPLOYEES_TO_CLOUD");
    ASSERT_TRUE(
        kl::test::waitGenerously([&] { return !sim.requestsTo("POST", upload).isEmpty(); }));
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    QString said;
    ASSERT_TRUE(kl::test::waitGenerously([&] {
        said += QString::fromLocal8Bit(program.readAllStandardError());
        return said.contains("the run stops at its next safe point");
    }));
    ASSERT_EQ(program.state(), QProcess::Running) << "the run did not wait for the answer";

    EXPECT_LT(kl::test::msToEndAfterSignal(program, SIGINT), kl::test::SignalEndBoundMs);
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
}

} // namespace
