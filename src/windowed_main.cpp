#include <optional>

#include <QApplication>

#include "app/copy_activation.h"
#include "app/repair_notices.h"
#include "app/single_instance.h"
#include "cloud/backoffice_asset_api.h"
#include "comms/command_line.h"
#include "comms/command_line_exit.h"
#include "comms/program_services.h"
#include "platform/dialogs.h"
#include "platform/heap_tuning.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "platform/qt_notes.h"
#include "platform/stop_signals.h"
#include "platform/uncaught_failures.h"
#include "program/program_parts.h"
#include "program/program_start.h"
#include "state/app_context.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/frmComms.h"
#include "windows/frmProgress.h"
#include "windows/help_window.h"
#include "windows/main_window.h"
#include "windows/widget_dialogs.h"

namespace {

// Boxes are shown only where someone can see them.
bool personAtDisplay() {
    return kl::program::displayNamed() &&
           !kl::program::windowlessPlatform(QApplication::platformName());
}

// Whether someone started the program by hand and watches its start: a run (with "/S" too)
// is another program's, and a dashboard whose settings leave the repeat schedule on is the
// site's unattended one, which a box at start would hold for ever.
bool startedByHand(bool commandLineMode) {
    return !commandLineMode && !kl::program::repeatScheduleLeftOn();
}

// What standard error says, in a box as well for a person who started the dashboard by hand
// (`byHand`) at a display.
void showToPerson(const QString& text, bool critical, bool byHand) {
    if (!byHand || !personAtDisplay())
        return;
    namespace Style = kl::platform::MsgBoxStyle;
    kl::windows::WidgetDialogs dialogs;
    dialogs.messageBox(text, Style::OkOnly | (critical ? Style::Critical : Style::Information),
                       QStringLiteral("Kestrelink"));
}

// The program folder cannot be ours: a command-line run says why in the run files where a
// folder takes them; the window says it in a box to a person who started it by hand at a
// display. Standard error says it either way.
int refuseStart(kl::app::SingleInstance::Claim claim, const QString& failure, bool commandLineMode,
                bool byHand, const QString& commandLine) {
    if (commandLineMode)
        return kl::program::refuseCommandLineRun(claim, failure, commandLine);
    const QString reason = kl::program::refusalReason(claim, failure);
    kl::comms::sayOnStandardError(reason);
    showToPerson(reason, true, byHand);
    return kl::comms::CommandLineExit::ProgramFolderUnusable;
}

// Files in the program folder that are not the user's own stop the start: a command-line run
// says so in the run files, the window on standard error, and in a box to a person who
// started it by hand.
int refuseUntrustedFiles(const QStringList& notices, const QStringList& untrusted,
                         bool settingsTrusted, bool commandLineMode, bool byHand,
                         const QString& commandLine) {
    if (commandLineMode)
        return kl::program::refuseUntrustedFiles(notices, untrusted, commandLine, settingsTrusted);
    for (const QString& reason : untrusted)
        kl::comms::sayOnStandardError(reason);
    showToPerson(untrusted.join(QStringLiteral("\n")), true, byHand);
    return kl::comms::CommandLineExit::SettingsRefused;
}

} // namespace

// The program with its windows: the dashboard, or a command-line run that a person at a
// display may watch.
int main(int argc, char* argv[]) {
    const bool commandLineMode = argc > 1;
    // A run, with "/S" too, stops at a signal as at STOP from the first line on, before the
    // window system, whose start takes a second; the dashboard keeps what a signal does.
    std::optional<kl::platform::StopSignals> stopSignals;
    if (commandLineMode)
        stopSignals.emplace();
    kl::platform::tuneHeap();
    kl::platform::keepOthersFromWriting();
    const QString commandLine = kl::program::commandLineOf(argc, argv);
    if (commandLineMode)
        kl::platform::keepQtNotesOffStandardError();
    // The dashboard, or a run asked with "/S" to show it while the run goes.
    const bool showsDashboard = !commandLineMode || kl::comms::commandLineShowsWindow(commandLine);
    kl::platform::ReportingApplication<QApplication> application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrelink"));
    if (kl::comms::commandLineAsksForUsage(commandLine)) {
        const QString usage = kl::program::printUsage();
        if (personAtDisplay())
            kl::windows::WidgetDialogs().messageBox(usage, kl::platform::MsgBoxStyle::OkOnly,
                                                    QStringLiteral("Kestrelink"));
        return 0;
    }
    if (stopSignals)
        stopSignals->listen();

    const kl::platform::ProgramFolderCheck folderCheck = kl::program::checkProgramFolderAtStart();
    const bool byHand = startedByHand(commandLineMode);
    // What others could have written is shown with the refusal below.
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::Repaired ||
        folderCheck.outcome == kl::platform::ProgramFolderCheck::Refused)
        showToPerson(folderCheck.text,
                     folderCheck.outcome == kl::platform::ProgramFolderCheck::Refused, byHand);
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::Refused)
        return kl::comms::CommandLineExit::ProgramFolderUnusable;
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::SwappableLink) {
        showToPerson(folderCheck.untrusted.join(QStringLiteral("\n")), true, byHand);
        return kl::comms::CommandLineExit::SettingsRefused;
    }

    // A second window only asks the first to come to the front: it reads and writes nothing.
    kl::app::SingleInstance instance(kl::platform::programFolder());
    QString claimFailure;
    const kl::app::SingleInstance::Claim claim = instance.claim(claimFailure);
    kl::app::CopyActivation activation(kl::platform::programFolder());
    if (claim == kl::app::SingleInstance::Claim::HeldByRunningCopy && !commandLineMode) {
        activation.activateRunningCopy();
        return 0;
    }
    if (claim != kl::app::SingleInstance::Claim::Claimed)
        return refuseStart(claim, claimFailure, commandLineMode, byHand, commandLine);
    activation.listenForLaterCopies();
    QStringList notices;
    if (folderCheck.outcome == kl::platform::ProgramFolderCheck::Repaired)
        notices << folderCheck.text;
    if (const QStringList untrusted = kl::program::untrustedProgramFiles(folderCheck);
        !untrusted.isEmpty())
        return refuseUntrustedFiles(notices, untrusted,
                                    kl::program::settingsFileTrusted(folderCheck), commandLineMode,
                                    byHand, commandLine);

    kl::state::AppContext app;
    app.StartNotices = notices;
    kl::program::startApplication(app);
    // Nobody watches this dashboard's start: its notices go to the alarm list as well.
    const bool watchedStart = byHand && personAtDisplay();
    if (!commandLineMode && !watchedStart)
        app.UnseenStartNotices = app.StartNotices;
    // The dashboard has said its start's notices in a box to a person or in the audit log;
    // said to neither, they stay kept for the next start. A run keeps them until its run log
    // is in place.
    if (!commandLineMode && (watchedStart || app.log.writesLines()))
        kl::app::settleRepairNotices(kl::platform::programFolder());
    const auto reporting = kl::program::reportUncaughtFailures(app);

    std::optional<kl::windows::app_settings::SettingsWindowsOpener> settingsWindows;
    kl::program::ProgramParts parts(
        app, [&](kl::comms::DashboardWindowsPort& notBuilt) -> kl::comms::DashboardWindowsPort& {
            return settingsWindows.emplace(app, notBuilt);
        });
    kl::comms::CommsWiring& comms = parts.comms;
    kl::scheduler::AlarmNotification& alarm = parts.alarm;
    kl::comms::Dashboard& dashboard = parts.dashboard;
    kl::comms::ProgramDataStore backofficeData(app);
    kl::cloud::BackofficeAssetApi backoffice(kl::comms::familyServices(app, backofficeData),
                                             app.ExtDbSettings, kl::cloud::CloudTimeouts);
    const kl::clock_service::ClockServicePeers clockService{kl::comms::zkClockOf(comms.families())};
    settingsWindows->setServices(
        {[&comms](qint16 clockIndex, kl::model::CommandCode command) {
             return comms.engine().subNewStartCommsToClkOnList(clockIndex, command, 0);
         },
         [&alarm](const QString& subject, const QString& body, QString& failure) {
             const bool delivered = alarm.sendMail(subject, body);
             failure = alarm.lastMailFailure();
             return delivered;
         },
         [&comms](QString& address) { comms.cloud().subTestCloudAPI(address); }, &backoffice,
         [&comms](qint16 clockIndex, kl::model::CommandCode command, qint32 employee) {
             return comms.engine().subNewStartCommsToClkOnList(clockIndex, command, employee);
         },
         clockService});

    // A command-line run never waits for a person, even one that shows its window: its boxes
    // stay unseen. Nor does the start of a dashboard left on its repeat schedule: its boxes
    // are shown once the settings are set up.
    kl::windows::WidgetDialogs widgetDialogs;
    if (byHand)
        kl::platform::setDialogs(&widgetDialogs);
    std::optional<kl::windows::HelpWindow> helpWindow;
    if (showsDashboard)
        kl::platform::setHelpViewer(&helpWindow.emplace());

    // Any other command-line run shows no window, so it builds none.
    std::optional<kl::windows::frmProgress> progressWindow;
    std::optional<kl::windows::MainWindow> mainWindow;
    if (showsDashboard) {
        app.setProgressWindow(&progressWindow.emplace(app));
        mainWindow.emplace(app);
        auto* dashboardView = new kl::windows::frmComms(app, dashboard, comms.engine());
        mainWindow->attachDashboard(dashboard, dashboardView);
        mainWindow->attachAlarm(alarm);
        mainWindow->attachRepeatSchedule(parts.repeatSchedule);
        dashboardView->attachRepeatSchedule(parts.repeatSchedule);
        QObject::connect(&parts.externalDbWorker,
                         &kl::external_db::ExternalDbWorker::pausingFrameRequested, dashboardView,
                         &kl::windows::frmComms::showExtDbShutdownFrame);
        QObject::connect(&parts.externalDbWorker, &kl::external_db::ExternalDbWorker::exitWaitShown,
                         &*mainWindow, &kl::windows::MainWindow::showExitWait);
        settingsWindows->attach(*mainWindow, dashboardView);
        settingsWindows->attachTimeZoneUpdate(parts.timeZoneUpdate);
        mainWindow->MDIForm_Load();
        QObject::connect(&dashboard, &kl::comms::Dashboard::showRequested, &*mainWindow,
                         &kl::windows::MainWindow::show);
        QObject::connect(&activation, &kl::app::CopyActivation::activationRequested, &*mainWindow,
                         &kl::windows::MainWindow::bringToFront);
    }
    QObject::connect(&dashboard, &kl::comms::Dashboard::ended, &application,
                     &QCoreApplication::exit);

    int exitCode = 0;
    if (!dashboard.Form_Load()) {
        // The settings could not be set up: the program ends at once, without the clean-up.
        if (commandLineMode) {
            exitCode = dashboard.reportCommandLineSetUpFailure(commandLine);
        } else {
            kl::comms::sayOnStandardError(dashboard.setUpFailureText());
            exitCode = kl::comms::CommandLineExit::SettingsRefused;
        }
    } else if (commandLineMode) {
        exitCode = dashboard.runCommandLine(commandLine, &*stopSignals);
    } else {
        kl::platform::setDialogs(&widgetDialogs);
        dashboard.startDashboardMode();
        exitCode = QApplication::exec();
    }
    app.setProgressWindow(nullptr);
    kl::platform::setDialogs(nullptr);
    kl::platform::setHelpViewer(nullptr);
    return exitCode;
}
