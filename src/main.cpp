#include <optional>

#include <QCoreApplication>

#include "app/single_instance.h"
#include "comms/command_line.h"
#include "comms/command_line_exit.h"
#include "platform/heap_tuning.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "platform/stop_signals.h"
#include "platform/uncaught_failures.h"
#include "program/program_parts.h"
#include "program/program_start.h"
#include "state/app_context.h"

// The program as a command-line run starts it: on the core application alone, without the
// window system's libraries. The dashboard, the usage text for a person at a display and a
// run asked to show its window go on in the windowed program next to this one.
int main(int argc, char* argv[]) {
    // From the first line on, a signal stops a run at its next safe point and the run says so,
    // not wherever it finds the start; the dashboard keeps what a signal does.
    std::optional<kl::platform::StopSignals> stopSignals;
    if (argc > 1)
        stopSignals.emplace();
    kl::platform::tuneHeap();
    kl::platform::keepOthersFromWriting();
    const QString commandLine = kl::program::commandLineOf(argc, argv);
    if (kl::program::needsWindowSystem(argc, commandLine)) {
        const int cannotStart = kl::program::startWindowedProgram(argv, stopSignals);
        // Without the windowed program the usage text is still printed, only not in a box,
        // and a run goes on without its window.
        if (argc <= 1)
            return cannotStart;
    }

    kl::platform::ReportingApplication<QCoreApplication> application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrelink"));
    if (kl::comms::commandLineAsksForUsage(commandLine)) {
        kl::program::printUsage();
        return 0;
    }
    stopSignals->listen();

    const kl::platform::ProgramFolderCheck folderCheck = kl::program::checkProgramFolderAtStart();
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::Refused)
        return kl::comms::CommandLineExit::ProgramFolderUnusable;
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::SwappableLink)
        return kl::comms::CommandLineExit::SettingsRefused;
    kl::app::SingleInstance instance(kl::platform::programFolder());
    QString claimFailure;
    const kl::app::SingleInstance::Claim claim = instance.claim(claimFailure);
    if (claim != kl::app::SingleInstance::Claim::Claimed)
        return kl::program::refuseCommandLineRun(claim, claimFailure, commandLine);

    QStringList notices;
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::Repaired)
        notices << folderCheck.text;
    if (const QStringList untrusted = kl::program::untrustedProgramFiles(folderCheck);
        !untrusted.isEmpty())
        return kl::program::refuseUntrustedFiles(notices, untrusted, commandLine,
                                                 kl::program::settingsFileTrusted(folderCheck));

    kl::state::AppContext app;
    app.StartNotices = notices;
    kl::program::startApplication(app);
    const auto reporting = kl::program::reportUncaughtFailures(app);
    kl::program::ProgramParts parts(
        app, [](kl::comms::DashboardWindowsPort& notBuilt) -> kl::comms::DashboardWindowsPort& {
            return notBuilt;
        });
    if (!parts.dashboard.Form_Load())
        return parts.dashboard.reportCommandLineSetUpFailure(commandLine);
    return parts.dashboard.runCommandLine(commandLine, &*stopSignals);
}
