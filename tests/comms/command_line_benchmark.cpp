#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

#include "support/callgrind_counts.h"
#include "support/legacy_clock_sim.h"
#include "support/site_settings.h"
#include "support/sync_calls.h"
#include "support/temp_program_folder.h"

namespace {

// Starts `program` with `arguments` and `environment` and waits for its exit code, at most ten
// seconds; -1 when it could not be started or did not end in time. posix_spawn, so that the
// measurement holds the program's start and not a copy of this process's memory map, as a fork
// would. The program's error output goes nowhere: each failing STATUS says why, and the
// report would drown in it.
int runToExit(const QByteArray& program, const QList<QByteArray>& arguments,
              const QProcessEnvironment& environment) {
    std::vector<QByteArray> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (const QString& variable : environment.toStringList())
        variables.push_back(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.constData(), &quiet, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    const int exited = int(::syscall(SYS_pidfd_open, child, 0));
    pollfd watched{exited, POLLIN, 0};
    if (exited < 0 || ::poll(&watched, 1, 10'000) != 1)
        ::kill(child, SIGKILL);
    if (exited >= 0)
        ::close(exited);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A program folder whose one clock is reached over TCP at `port` on loopback, and the
// environment that runs the program in it.
struct StatusSite {
    explicit StatusSite(quint16 port) {
        QDir().mkpath(folder.filePath("Data"));
        kl::test::TestSite site;
        site.dataFolder = folder.filePath("Data");
        site.clocks << kl::test::tcpClock("1", "Front", port);
        folder.writeFile("KVDClock.ini", site.kvdClockIni());
        environment.insert("KESTRELINK_HOME", folder.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }

    kl::test::TempProgramFolder folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// The most instructions a STATUS run on a refusing clock may take: one and a half times a bare
// Qt Core program's start and end.
constexpr double MaxStatusInstructions = 7.35e6;

// A loopback port nothing listens on: a clock there refuses the connection.
quint16 refusingPort() {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    return port;
}

// The fsync, fdatasync and syncfs calls of one `kestrelink STATUS` run, as strace counts them;
// -1 when strace could not run.
int syncsOfAStatusRun(const StatusSite& site) {
    QTemporaryDir dir;
    const QString summary = dir.filePath("summary");
    QProcess strace;
    strace.setProcessEnvironment(site.environment);
    strace.start("strace", {"-f", "-c", "-e", "trace=fsync,fdatasync,syncfs", "-o", summary,
                            KL_KESTRELINK_PATH, "STATUS"});
    if (!strace.waitForFinished(30'000))
        return -1;
    return kl::test::callsInStraceSummary(summary);
}

// The instructions one `kestrelink STATUS` run executes, from its first to its last, as
// callgrind counts them: unlike its time, the same on an idle machine and a busy one. -1 when
// valgrind could not run it.
double instructionsOfAStatusRun(const StatusSite& site) {
    QTemporaryDir dir;
    const QString counts = dir.filePath("callgrind.out");
    QProcess valgrind;
    valgrind.setProcessEnvironment(site.environment);
    valgrind.start("valgrind", {"--tool=callgrind", "--callgrind-out-file=" + counts,
                                KL_KESTRELINK_PATH, "STATUS"});
    if (!valgrind.waitForFinished(120'000) || valgrind.exitStatus() != QProcess::NormalExit)
        return -1;
    return kl::test::callgrindInstructions(counts);
}

// `kestrelink STATUS` with one clock, the simulator on loopback, from the start of the
// process to its exit, as a calling program sees it.
void StatusRunWithOneClock(benchmark::State& state) {
    kl::test::LegacyClockSim sim;
    if (!sim.start({}, kl::test::fastSimLinks())) {
        state.SkipWithError(qPrintable(sim.errorText()));
        return;
    }
    const StatusSite site(sim.port());
    for (auto _ : state) {
        if (runToExit(KL_KESTRELINK_PATH, {"STATUS"}, site.environment) != 0) {
            state.SkipWithError("the STATUS run failed");
            break;
        }
    }
}
BENCHMARK(StatusRunWithOneClock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// `kestrelink STATUS` on one clock that refuses the connection, start to exit: the program's
// own start and end, with nothing to wait for. `syncs` counts the disk syncs of one run
// (strace) and `instructions` its instructions (callgrind), after a first run has brought the
// settings file to the program's layout.
void StatusRunOnARefusingClock(benchmark::State& state) {
    const StatusSite site(refusingPort());
    constexpr int Failed = 6;
    if (runToExit(KL_KESTRELINK_PATH, {"STATUS"}, site.environment) != Failed) {
        state.SkipWithError("the STATUS run did not fail on the clock");
        return;
    }
    state.counters["syncs"] = syncsOfAStatusRun(site);
    state.counters["instructions"] = instructionsOfAStatusRun(site);
    state.counters["instructions_bound"] = MaxStatusInstructions;
    for (auto _ : state) {
        if (runToExit(KL_KESTRELINK_PATH, {"STATUS"}, site.environment) != Failed) {
            state.SkipWithError("the STATUS run did not fail on the clock");
            break;
        }
    }
}
BENCHMARK(StatusRunOnARefusingClock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A trivial program started and ended the same way: the floor StatusRunOnARefusingClock is
// measured against.
void TrivialProgram(benchmark::State& state) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto _ : state) {
        if (runToExit("/bin/true", {}, environment) != 0) {
            state.SkipWithError("/bin/true failed");
            break;
        }
    }
}
BENCHMARK(TrivialProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
