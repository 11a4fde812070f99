#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "command_run/family_branch.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_result_files.h"
#include "wired_legacy_link.h"

namespace {

// Every clock is a legacy clock.
class LegacyOnly final : public kl::command_run::FamilyBranches,
                         public kl::command_run::FamilyBranch {
public:
    kl::command_run::FamilyBranch& branchOf(kl::model::DeviceFamily) override { return *this; }
    kl::model::CommandOutcome sendCommand(kl::command_run::RunSession&) override { return {}; }
};

} // namespace

// One status request to the simulated clock on loopback, as the program makes it: a fresh
// TCP connection, the frame, the reply assembled, checked and interpreted, the connection
// closed. The audit log is on, as at most sites.
static void StatusExchangeOverTcp(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("KESTRELINK_HOME", home.path().toLocal8Bit());
    kl::test::LegacyClockSim sim;
    if (!sim.start({}, kl::test::fastSimLinks())) {
        state.SkipWithError(qPrintable(sim.errorText()));
        return;
    }
    kl::test::StandaloneFamilyServices family;
    family.settings.AuditLogEnabled = true;
    family.settings.CommsIntegrityCheckEbabled = true;
    kl::model::ClockRecord clock;
    clock.ConnectionType = "N";
    clock.IPAddress = "127.0.0.1";
    clock.RemotePort = QString::number(sim.port());
    clock.TimeoutSeconds = 5;
    LegacyOnly families;
    kl::test::RecordingResultFiles runFiles;
    kl::test::WiredLegacyLink wired{
        family,
        clock,
        families,
        runFiles,
        {{13, kl::legacy::commands::plainHandler([](const kl::legacy::commands::HandlerContext&,
                                                    const kl::legacy::link::ReplyInHand& in,
                                                    kl::legacy::commands::DetailsDirection) {
              kl::legacy::link::ReplyReading reading;
              reading.text = QString::fromLatin1(in.reply.mid(19, in.reply.size() - 24));
              return reading;
          })}}};

    for (auto _ : state) {
        family.flags.CommsBusy = true;
        if (!wired.sendStatus() || !wired.link().exchange().outcome().carriedOut) {
            state.SkipWithError("the status exchange failed");
            break;
        }
    }
}
BENCHMARK(StatusExchangeOverTcp)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
