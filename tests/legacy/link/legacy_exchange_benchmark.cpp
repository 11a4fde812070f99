#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "comms/family_registry.h"
#include "comms/link_program_views.h"
#include "comms/run_files.h"
#include "legacy/commands/details_dispatch.h"
#include "legacy/link/legacy_link.h"
#include "state/app_context.h"
#include "support/legacy_clock_sim.h"
#include "support/test_family_services.h"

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
    kl::state::AppContext app;
    app.settings.AuditLogEnabled = true;
    app.settings.CommsIntegrityCheckEbabled = true;
    kl::model::ClockRecord clock;
    clock.SiteNumber = "1";
    clock.ClockNumber = "1";
    clock.ConnectionType = "N";
    clock.IPAddress = "127.0.0.1";
    clock.RemotePort = QString::number(sim.port());
    clock.TimeoutSeconds = 5;
    app.ClockTable.push_back(clock);

    kl::legacy::link::CommandInHand status;
    status.command = 13;
    status.clockLabel = "1.1";
    kl::comms::FamilyRegistry families{app};
    kl::comms::RunFiles runFiles{app};
    kl::test::TestFamilyServices family{app};
    kl::comms::LinkProgramViews views{app};
    kl::legacy::commands::DetailsDispatch details{
        {family.services(), views.progress},
        {{13, kl::legacy::commands::plainHandler([](const kl::legacy::commands::HandlerContext&,
                                                    const kl::legacy::link::ReplyInHand& in,
                                                    kl::legacy::commands::DetailsDirection) {
              kl::legacy::link::ReplyReading reading;
              reading.text = QString::fromLatin1(in.reply.mid(19, in.reply.size() - 24));
              return reading;
          })}}};
    kl::legacy::link::LegacyLink link{family.services(),
                                      app.flags,
                                      views.progress,
                                      views.clocks,
                                      kl::command_run::CancelToken(app.flags),
                                      details,
                                      families,
                                      runFiles};

    for (auto _ : state) {
        app.flags.CommsBusy = true;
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
