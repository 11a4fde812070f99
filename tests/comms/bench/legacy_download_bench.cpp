// A clearing download of legacy clockings by the program as a calling program starts it
// (`kestrelink RTVWITHCLEAR`) in a folder it ran in before, against a bare client making the
// same requests to the same simulator over the same loopback, 20 clockings a block, one
// connection per request as the clocks take them. Prints, side by side, the wall and processor
// times of the program and the bare client (the processor times' ratio is the one a loaded
// machine does not stretch) at 100,000 and 300,000 clockings with the audit log off (as a site
// has it unless it asks for it) and on, the program's peak memory and page faults, and the peak
// memory of a download of 1,000,000 clockings, each peak the bounds hold beside its bound, with
// the machine's load while it ran. Run by hand, on an idle machine:
//   unshare -n -- bash -c 'ip link set lo up && build/tests/comms/legacy_download_bench'
// `--quick` measures 100,000 clockings only; `--clockings <n>` one download of n with the
// audit log off, such as 0 for the cost of the program's start. `--callgrind <file>` runs that
// one download (100,000 by default) under valgrind's callgrind with the audit log off and on,
// which write their profiles to <file> and <file>.audit, and prints the program's instructions,
// which load does not change, and their ratio beside its bound.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "support/bare_legacy_client.h"
#include "support/callgrind_counts.h"
#include "support/legacy_clock_sim.h"
#include "support/peak_memory.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"
#include "support/thread_cpu_time.h"

extern char** environ;

namespace {

constexpr int ClockingsPerBlock = 20;
// The most instructions a download with the audit log on may cost, as a multiple of the same
// download with it off: the log's lines are built and written, not searched again.
constexpr double MaxAuditOnRatio = 1.8;

// One run of the program: its wall time and what the kernel counted of it.
struct ProgramRun {
    double seconds = -1;
    // Processor time, user and system.
    double cpuSeconds = 0;
    long peakKb = 0;
    long minorFaults = 0;
    long majorFaults = 0;
};

// Where callgrind writes the program's profile; empty: the program runs on its own.
QByteArray callgrindOut;

// Starts the program with `command` and `home` as its folder (under callgrind when asked and
// `profiled`), and waits for it with its own resource use (not that of the simulator, another
// child of this process).
ProgramRun runProgram(const QString& home, const char* command, bool profiled = true) {
    ProgramRun run;
    const QByteArray homeSetting = "KESTRELINK_HOME=" + home.toLocal8Bit();
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (qstrncmp(*entry, "KESTRELINK_HOME=", 16) != 0 &&
            qstrncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
            environment.push_back(*entry);
    }
    environment.push_back(const_cast<char*>(homeSetting.constData()));
    environment.push_back(const_cast<char*>("QT_QPA_PLATFORM=offscreen"));
    environment.push_back(nullptr);
    const QByteArray profileTo = "--callgrind-out-file=" + callgrindOut;
    std::vector<char*> arguments;
    if (profiled && !callgrindOut.isEmpty())
        arguments = {const_cast<char*>("valgrind"), const_cast<char*>("--tool=callgrind"),
                     const_cast<char*>("-q"), const_cast<char*>("--dump-instr=yes"),
                     const_cast<char*>(profileTo.constData())};
    arguments.insert(arguments.end(),
                     {const_cast<char*>(KL_KESTRELINK_PATH), const_cast<char*>(command), nullptr});
    // The child shares this process's memory until it starts the program, and the kernel counts
    // the peak of that memory as the program's: this process's own peak (the bare client's
    // download) is let go first, so that the count is the program's alone.
    kl::test::resetPeak();
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, arguments[0], nullptr, nullptr, arguments.data(),
                       environment.data()) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKb = usage.ru_maxrss;
    run.minorFaults = usage.ru_minflt;
    run.majorFaults = usage.ru_majflt;
    return run;
}

// Lays out `folder` as a site's is when a download runs: the program ran there before and laid
// its settings file out (the clock passwords encrypted, the time zones written), a first start's
// work that a later run does not repeat. That first run has the clock switched off, so that the
// simulator's clockings wait for the measured one; the file then has it switched on again.
bool layOutAsASiteHasIt(const kl::test::TempProgramFolder& folder, kl::test::TestSite site) {
    QDir().mkpath(folder.filePath("Data"));
    site.clocks.first().enabled = false;
    folder.writeFile("KVDClock.ini", site.kvdClockIni());
    if (runProgram(folder.path(), "RTVWITHCLEAR", false).seconds < 0)
        return false;
    QByteArray laidOut = folder.readFile("KVDClock.ini");
    const QByteArray switchedOff = "\r\nClock0=1,2,F,";
    if (!laidOut.contains(switchedOff))
        return false;
    folder.writeFile("KVDClock.ini", laidOut.replace(switchedOff, "\r\nClock0=1,2,E,"));
    return true;
}

// The program's download of every clocking the simulator at `port` holds into a program folder
// laid out as a site's; seconds negative when the run failed or saved other than `count` lines.
ProgramRun programDownload(quint16 port, int count, bool audit) {
    kl::test::TempProgramFolder folder;
    kl::test::TestSite site;
    site.dataFolder = folder.filePath("Data");
    site.auditLogEnabled = audit;
    site.clocks << kl::test::tcpClock("2", "Door 2", port);
    if (!layOutAsASiteHasIt(folder, site)) {
        std::fprintf(stderr, "the program's first run did not lay its settings file out\n");
        return {};
    }
    ProgramRun run = runProgram(folder.path(), "RTVWITHCLEAR");
    if (run.seconds < 0)
        return run;
    const qsizetype saved = folder.readFile("Data/Transactions.txt").count("\r\n");
    if (saved != count) {
        std::fprintf(stderr, "the program saved %lld of %d clockings\n", qlonglong(saved), count);
        run.seconds = -1;
    }
    return run;
}

// The bare client's wall time, and its processor time in `cpuSeconds` (the simulator runs as a
// process of its own).
double bareSeconds(quint16 port, double& cpuSeconds) {
    QElapsedTimer timer;
    timer.start();
    const auto cpuBefore = kl::test::processCpuTime();
    if (!kl::test::bareDownloadWithClear(port))
        return -1;
    cpuSeconds = std::chrono::duration<double>(kl::test::processCpuTime() - cpuBefore).count();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Case {
    int clockings;
    bool audit;
    // Runs of each (the fastest counts), and whether the bare client runs too.
    int rounds;
    bool withBare;
    ProgramRun best{};
    double bare = 1e9;
    double bareCpu = 1e9;
    double programCpu = 1e9;
};

bool startSim(kl::test::LegacyClockSim& sim, const QByteArray& scenario) {
    if (sim.start(scenario, kl::test::fastSimLinks(), std::chrono::seconds(120)))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(sim.errorText()));
    return false;
}

// Each run against a freshly started simulator, the program and the bare client alternating so
// that both meet the same load.
bool measure(Case& measured) {
    const QByteArray scenario = kl::test::downloadScenario(measured.clockings, ClockingsPerBlock);
    measured.best.seconds = 1e9;
    for (int round = 0; round < measured.rounds; ++round) {
        if (measured.withBare) {
            kl::test::LegacyClockSim sim;
            if (!startSim(sim, scenario))
                return false;
            double cpuSeconds = 0;
            const double seconds = bareSeconds(sim.port(), cpuSeconds);
            if (seconds < 0) {
                std::fprintf(stderr, "the bare download of %d clockings failed\n",
                             measured.clockings);
                return false;
            }
            measured.bare = std::min(measured.bare, seconds);
            measured.bareCpu = std::min(measured.bareCpu, cpuSeconds);
        }
        kl::test::LegacyClockSim sim;
        if (!startSim(sim, scenario))
            return false;
        const ProgramRun run = programDownload(sim.port(), measured.clockings, measured.audit);
        if (run.seconds < 0) {
            std::fprintf(stderr, "the program's download of %d clockings failed\n",
                         measured.clockings);
            return false;
        }
        if (run.seconds < measured.best.seconds)
            measured.best = run;
        measured.programCpu = std::min(measured.programCpu, run.cpuSeconds);
    }
    return true;
}

// The bounds on the program's peak memory: under 90 MB for a download of 1,000,000 clockings,
// and from 100,000 clockings up a peak that grows by at most 80 bytes a clocking (two tables of
// sixteen-byte slots, at least a fifth of them and at most three fifths free), so that no
// growth of a table holds it twice.
constexpr double MostPeakMBForAMillion = 90;
constexpr double MostPeakBytesPerClocking = 80;

// Prints each peak the bounds hold beside its bound, for the downloads with the audit log off.
void printPeakBounds(const std::vector<Case>& cases) {
    const auto peakOf = [&cases](int clockings) -> const Case* {
        for (const Case& measured : cases)
            if (measured.clockings == clockings && !measured.audit)
                return &measured;
        return nullptr;
    };
    const Case* const base = peakOf(100'000);
    for (const auto& [clockings, named] :
         {std::pair{300'000, "300,000"}, {1'000'000, "1,000,000"}}) {
        const Case* const measured = peakOf(clockings);
        if (!base || !measured)
            continue;
        const double perClocking = double(measured->best.peakKb - base->best.peakKb) * 1024 /
                                   (clockings - base->clockings);
        std::printf("peak from 100,000 to %s clockings: %.1f B a clocking (bound %.0f B)%s\n",
                    named, perClocking, MostPeakBytesPerClocking,
                    perClocking <= MostPeakBytesPerClocking ? "" : "  OVER THE BOUND");
    }
    if (const Case* const million = peakOf(1'000'000)) {
        const double peakMB = double(million->best.peakKb) / 1024;
        std::printf("peak of 1,000,000 clockings: %.1f MB (bound %.0f MB)%s\n", peakMB,
                    MostPeakMBForAMillion,
                    peakMB < MostPeakMBForAMillion ? "" : "  OVER THE BOUND");
    }
}

double loadAverage() {
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool quick = arguments.contains("--quick");
    const qsizetype single = arguments.indexOf("--clockings");
    const qsizetype profile = arguments.indexOf("--callgrind");
    std::vector<Case> cases = {{100'000, false, 3, true}, {100'000, true, 3, true}};
    if (profile > 0 && profile + 1 < arguments.size()) {
        callgrindOut = QFile::encodeName(arguments[profile + 1]);
        const int clockings =
            single > 0 && single + 1 < arguments.size() ? arguments[single + 1].toInt() : 100'000;
        // The audit log on writes its profile beside the other's, under "<file>.audit".
        double instructions[2] = {};
        for (const bool audit : {false, true}) {
            const QString profileFile = arguments[profile + 1] + (audit ? ".audit" : "");
            callgrindOut = QFile::encodeName(profileFile);
            Case measured{clockings, audit, 1, false};
            if (!measure(measured))
                return 1;
            instructions[audit] = kl::test::callgrindInstructions(profileFile);
            std::printf("%d clockings, audit %s: %.0f M instructions (callgrind)\n", clockings,
                        audit ? "on" : "off", instructions[audit] / 1e6);
        }
        std::printf("audit on / audit off: %.2f (bound %.2f)\n", instructions[1] / instructions[0],
                    MaxAuditOnRatio);
        return instructions[1] <= MaxAuditOnRatio * instructions[0] ? 0 : 1;
    }
    if (single > 0 && single + 1 < arguments.size()) {
        cases = {{arguments[single + 1].toInt(), false, 1, true}};
    } else if (!quick) {
        cases.push_back({300'000, false, 2, true});
        cases.push_back({300'000, true, 2, true});
        cases.push_back({1'000'000, false, 1, false});
    }
    const double loadBefore = loadAverage();
    for (Case& measured : cases) {
        if (!measure(measured))
            return 1;
    }
    std::printf("%-10s %-6s %10s %10s %7s %10s %10s %9s %9s %13s %12s\n", "clockings", "audit",
                "program_s", "bare_s", "ratio", "prog_cpu_s", "bare_cpu_s", "cpu_ratio", "peak_MB",
                "minor_faults", "major_faults");
    for (const Case& measured : cases) {
        std::printf("%-10d %-6s %10.3f ", measured.clockings, measured.audit ? "on" : "off",
                    measured.best.seconds);
        if (measured.withBare)
            std::printf("%10.3f %7.2f %10.3f %10.3f %9.2f ", measured.bare,
                        measured.best.seconds / measured.bare, measured.programCpu,
                        measured.bareCpu, measured.programCpu / measured.bareCpu);
        else
            std::printf("%10s %7s %10.3f %10s %9s ", "-", "-", measured.programCpu, "-", "-");
        std::printf("%9.1f %13ld %12ld\n", double(measured.best.peakKb) / 1024,
                    measured.best.minorFaults, measured.best.majorFaults);
    }
    printPeakBounds(cases);
    std::printf("load average (1 min) before: %.1f, after: %.1f, on %d cores\n", loadBefore,
                loadAverage(), QThread::idealThreadCount());
    return 0;
}
