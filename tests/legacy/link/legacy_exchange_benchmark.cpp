#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "command_run/family_branch.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/link/legacy_link.h"
#include "legacy/link/settings_clock_table.h"
#include "model/ext_db_settings.h"
#include "support/legacy_clock_sim.h"
#include "support/recording_link_progress.h"
#include "support/recording_result_files.h"
#include "support/standalone_family_services.h"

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
    clock.SiteNumber = "1";
    clock.ClockNumber = "1";
    clock.ConnectionType = "N";
    clock.IPAddress = "127.0.0.1";
    clock.RemotePort = QString::number(sim.port());
    clock.TimeoutSeconds = 5;
    std::vector<kl::model::ClockRecord> clockTable{clock};
    kl::model::ExtDbSettingsRecord extDb;
    kl::legacy::link::SettingsClockTable clocks{clockTable, family.settings, extDb, family.errors};

    kl::legacy::link::CommandInHand status;
    status.command = 13;
    status.clockLabel = "1.1";
    LegacyOnly families;
    kl::test::RecordingResultFiles runFiles;
    kl::test::RecordingLinkProgress progress;
    kl::legacy::commands::DetailsDispatch details{
        {family.services(), progress},
        {{13, kl::legacy::commands::plainHandler([](const kl::legacy::commands::HandlerContext&,
                                                    const kl::legacy::link::ReplyInHand& in,
                                                    kl::legacy::commands::DetailsDirection) {
              kl::legacy::link::ReplyReading reading;
              reading.text = QString::fromLatin1(in.reply.mid(19, in.reply.size() - 24));
              return reading;
          })}}};
    kl::legacy::link::LegacyLink link{family.services(),
                                      family.flags,
                                      progress,
                                      clocks,
                                      kl::command_run::CancelToken(family.flags),
                                      details,
                                      families,
                                      runFiles};

    for (auto _ : state) {
        family.flags.CommsBusy = true;
        if (!link.exchange().blnSendCommand(status, "N", "STA", "", "0001", "0001") ||
            !link.exchange().outcome().carriedOut) {
            state.SkipWithError("the status exchange failed");
            break;
        }
    }
}
BENCHMARK(StatusExchangeOverTcp)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
