// A clearing download of legacy clockings by the program as a calling program starts it
// (`kestrelink RTVWITHCLEAR`), against a bare client making the same requests to the same
// simulator over the same loopback, 20 clockings a block, one connection per request as the
// clocks take them. Prints the wall times, the program's time against the bare client's, and
// how its cost grows from 10,000 clockings to 100,000, with the audit log off (as a site has it
// unless it asks for it) and on. Run by hand, on an idle machine:
//   unshare -n -- bash -c 'ip link set lo up && build/tests/comms/legacy_download_bench'
#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "support/bare_legacy_client.h"
#include "support/legacy_clock_sim.h"
#include "support/site_settings.h"
#include "support/temp_program_folder.h"

namespace {

constexpr int ClockingsPerBlock = 20;
constexpr int Rounds = 3;

// Seconds the program took to download every clocking the simulator at `port` holds into a
// fresh program folder; negative when the run failed or saved fewer lines than `count`.
double programSeconds(quint16 port, int count, bool audit) {
    kl::test::TempProgramFolder folder;
    QDir().mkpath(folder.filePath("Data"));
    kl::test::TestSite site;
    site.dataFolder = folder.filePath("Data");
    site.auditLogEnabled = audit;
    site.clocks << kl::test::tcpClock("2", "Door 2", port);
    folder.writeFile("KVDClock.ini", site.kvdClockIni());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KESTRELINK_HOME", folder.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    program.start(KL_KESTRELINK_PATH, {"RTVWITHCLEAR"});
    if (!program.waitForFinished(600'000) || program.exitCode() != 0)
        return -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qsizetype saved = folder.readFile("Data/Transactions.txt").count("\r\n");
    if (saved != count) {
        std::fprintf(stderr, "the program saved %lld of %d clockings\n", qlonglong(saved), count);
        return -1;
    }
    return seconds;
}

double bareSeconds(quint16 port) {
    QElapsedTimer timer;
    timer.start();
    if (!kl::test::bareDownloadWithClear(port))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Timing {
    double program = 1e9;
    double bare = 1e9;
};

// The best of `Rounds` runs of each, each against a freshly started simulator holding `count`
// clockings, the two alternating so that both meet the same load.
bool measure(int count, bool audit, Timing& timing) {
    const QByteArray scenario = kl::test::downloadScenario(count, ClockingsPerBlock);
    for (int round = 0; round < Rounds; ++round) {
        for (const bool bare : {true, false}) {
            kl::test::LegacyClockSim sim;
            if (!sim.start(scenario, kl::test::fastSimLinks(), std::chrono::seconds(60))) {
                std::fprintf(stderr, "%s\n", qPrintable(sim.errorText()));
                return false;
            }
            const double seconds =
                bare ? bareSeconds(sim.port()) : programSeconds(sim.port(), count, audit);
            if (seconds < 0) {
                std::fprintf(stderr, "the %s download of %d clockings failed\n",
                             bare ? "bare" : "program's", count);
                return false;
            }
            double& best = bare ? timing.bare : timing.program;
            best = std::min(best, seconds);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    struct Case {
        int clockings;
        bool audit;
        Timing timing;
    };
    Case cases[] = {{10'000, false, {}}, {100'000, false, {}}, {100'000, true, {}}};
    for (Case& measured : cases) {
        if (!measure(measured.clockings, measured.audit, measured.timing))
            return 1;
    }
    std::printf("%-10s %-6s %10s %10s %8s\n", "clockings", "audit", "program_s", "bare_s", "ratio");
    for (const Case& measured : cases)
        std::printf("%-10d %-6s %10.3f %10.3f %8.2f\n", measured.clockings,
                    measured.audit ? "on" : "off", measured.timing.program, measured.timing.bare,
                    measured.timing.program / measured.timing.bare);
    std::printf("program's cost, 100,000 against 10,000 clockings (audit off): %.2fx\n",
                cases[1].timing.program / cases[0].timing.program);
    return 0;
}
