#include <unistd.h>

#include <memory>
#include <optional>

#include <QApplication>

#include "app/single_instance.h"
#include "app/startup.h"
#include "cloud/backoffice_asset_api.h"
#include "comms/command_line_exit.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "comms/run_files.h"
#include "external_db/external_db_worker.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/engine_repeat_run.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequence_runner.h"
#include "settings/data_paths.h"
#include "state/app_context.h"
#include "timezone_update/time_zone_update.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/frmComms.h"
#include "windows/frmProgress.h"
#include "windows/main_window.h"
#include "windows/widget_dialogs.h"

namespace {

bool displayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool windowlessPlatform(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// Boxes are shown only where someone can see them.
bool personAtDisplay() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && displayNamed() &&
           !windowlessPlatform(QApplication::platformName());
}

// A command-line run that no one can watch needs no window system: without it the program
// starts in half the time, which a calling program waits for at every run.
bool noOneWatches(bool commandLineMode) {
    return commandLineMode &&
           (!displayNamed() ||
            windowlessPlatform(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"))));
}

// The command line as the program received it, words joined by single blanks, taken before
// Qt removes the options it knows.
QString commandLineOf(int argc, char* argv[]) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    return words.join(QLatin1Char(' '));
}

// The program folder cannot be ours: a command-line run says why in the run files where a
// folder takes them; the window says it in a box to a person at a display. Standard error
// says it either way.
int refuseStart(kl::app::SingleInstance::Claim claim, const QString& failure, bool commandLineMode,
                const QString& commandLine) {
    using kl::comms::CommandLineExit::ProgramFolderHeld;
    using kl::comms::CommandLineExit::ProgramFolderUnusable;
    const bool held = claim == kl::app::SingleInstance::Claim::HeldByRunningCopy;
    const QString reason =
        held ? QStringLiteral("Another copy of Kestrelink holds the program folder %1: nothing "
                              "was run")
                   .arg(kl::platform::programFolder())
             : failure;
    if (commandLineMode) {
        kl::app::AppContext app;
        kl::comms::RunFiles files(app);
        return kl::comms::refuseCommandLineRun(files, kl::settings::rawDataFolder(app), commandLine,
                                               {reason},
                                               held ? ProgramFolderHeld : ProgramFolderUnusable);
    }
    kl::comms::sayOnStandardError(reason);
    if (personAtDisplay()) {
        kl::windows::WidgetDialogs dialogs;
        dialogs.messageBox(reason,
                           kl::platform::MsgBoxStyle::OkOnly | kl::platform::MsgBoxStyle::Critical,
                           QStringLiteral("Kestrelink"));
    }
    return ProgramFolderUnusable;
}

} // namespace

int main(int argc, char* argv[]) {
    const QString commandLine = commandLineOf(argc, argv);
    const bool commandLineMode = argc > 1;
    // Another program may start a command-line run where there is no display at all (a
    // scheduled job, a service): it runs all the same, on the core application alone.
    const std::unique_ptr<QCoreApplication> application =
        noOneWatches(commandLineMode) ? std::make_unique<QCoreApplication>(argc, argv)
                                      : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrelink"));

    // A second window only asks the first to come to the front: it reads and writes nothing.
    kl::app::SingleInstance instance(kl::platform::programFolder());
    QString claimFailure;
    const kl::app::SingleInstance::Claim claim = instance.claim(claimFailure);
    if (claim == kl::app::SingleInstance::Claim::HeldByRunningCopy && !commandLineMode) {
        instance.activateRunningCopy();
        return 0;
    }
    if (claim != kl::app::SingleInstance::Claim::Claimed)
        return refuseStart(claim, claimFailure, commandLineMode, commandLine);

    kl::app::AppContext app;
    app.HelpFilePath = kl::app::helpFilePath();
    kl::app::blnAppInit(app);
    kl::app::blnReadSettingsAtStart(app);

    kl::comms::CommsWiring comms(app, kl::comms::readTransportOptions(app));
    kl::comms::DashboardPorts ports = comms.neighbours();
    kl::windows::app_settings::SettingsWindowsOpener settingsWindows(app, ports.windows);
    kl::timezones::TimeZoneUpdate timeZoneUpdate(app);
    kl::extdb::ExternalDbWorker externalDbWorker(app);
    kl::scheduler::AlarmMailer alarmMailer(app);
    kl::scheduler::AlarmNotification alarm(app, alarmMailer, comms.runFiles());
    kl::scheduler::EngineRepeatRun repeatRun(comms);
    kl::scheduler::RepeatSequenceRunner repeatSequences(app, repeatRun, alarm);
    kl::scheduler::RepeatSchedule repeatSchedule(app, repeatSequences, timeZoneUpdate, alarm);
    kl::scheduler::AlarmSchedulerPort scheduler(app, alarm, repeatSchedule);
    kl::cloud::BackofficeAssetApi backoffice(app, kl::cloud::CloudTimeouts);
    const kl::clock_service::ClockServicePeers clockService{&comms.zkClock(), [&comms] {
                                                                return comms.lastFaceDeviceKey();
                                                            }};
    settingsWindows.setServices(
        {[&comms](qint16 clockIndex, kl::legacy::link::CommandCode command) {
             comms.engine().subNewStartCommsToClkOnList(clockIndex, command, 0);
         },
         [&alarm] { return alarm.subSendEmailNotification(); },
         [&comms](QString& address) { comms.cloud().subTestCloudAPI(address); }, &backoffice,
         clockService});
    kl::comms::Dashboard dashboard(app, comms,
                                   {scheduler, externalDbWorker, timeZoneUpdate, settingsWindows});
    repeatRun.attach(dashboard);

    // A command-line run never waits for a person: its boxes stay unseen. Only the usage
    // text asked for with "/?" is also shown in a box, to a person at a display.
    kl::windows::WidgetDialogs widgetDialogs;
    if (!commandLineMode)
        kl::platform::setDialogs(&widgetDialogs);

    // A command-line run shows no window, so it builds none.
    std::optional<kl::windows::frmProgress> progressWindow;
    std::optional<kl::windows::MainWindow> mainWindow;
    if (!commandLineMode) {
        app.setProgressWindow(&progressWindow.emplace(app));
        mainWindow.emplace(app);
        auto* dashboardView = new kl::windows::frmComms(app, dashboard, comms.engine());
        mainWindow->attachDashboard(dashboard, dashboardView);
        mainWindow->attachAlarm(alarm);
        mainWindow->attachRepeatSchedule(repeatSchedule);
        dashboardView->attachRepeatSchedule(repeatSchedule);
        QObject::connect(&externalDbWorker, &kl::extdb::ExternalDbWorker::pausingFrameRequested,
                         dashboardView, &kl::windows::frmComms::showExtDbShutdownFrame);
        settingsWindows.attach(*mainWindow, dashboardView);
        settingsWindows.attachTimeZoneUpdate(timeZoneUpdate);
        mainWindow->MDIForm_Load();
        QObject::connect(&dashboard, &kl::comms::Dashboard::showRequested, &*mainWindow,
                         &kl::windows::MainWindow::show);
        QObject::connect(&instance, &kl::app::SingleInstance::activationRequested, &*mainWindow,
                         &kl::windows::MainWindow::bringToFront);
    }
    QObject::connect(&dashboard, &kl::comms::Dashboard::ended, application.get(),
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
        exitCode =
            dashboard.runCommandLine(commandLine, personAtDisplay() ? &widgetDialogs : nullptr);
    } else {
        dashboard.startDashboardMode();
        exitCode = QApplication::exec();
    }
    app.setProgressWindow(nullptr);
    kl::platform::setDialogs(nullptr);
    return exitCode;
}
