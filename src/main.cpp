#include <unistd.h>

#include <QApplication>

#include "app/single_instance.h"
#include "app/startup.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "state/app_context.h"
#include "windows/frmComms.h"
#include "windows/frmProgress.h"
#include "windows/main_window.h"
#include "windows/widget_dialogs.h"

namespace {

bool displayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The command line as the program received it, words joined by single blanks, taken before
// Qt removes the options it knows.
QString commandLineOf(int argc, char* argv[]) {
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    return words.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char* argv[]) {
    const QString commandLine = commandLineOf(argc, argv);
    const bool commandLineMode = argc > 1;
    // Another program may start a command-line run where there is no display at all (a
    // scheduled job, a service): it must run all the same.
    if (commandLineMode && !displayNamed() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrelink"));

    // A second copy only asks the first to come to the front: it reads and writes nothing.
    kl::app::SingleInstance instance(kl::platform::programFolder());
    if (!instance.claim()) {
        instance.activateRunningCopy();
        return 0;
    }

    kl::app::AppContext app;
    app.HelpFilePath = kl::app::helpFilePath();
    kl::app::blnAppInit(app);
    kl::app::blnReadSettingsAtStart(app);

    kl::comms::CommsWiring comms(app, kl::comms::readTransportOptions(app));
    kl::comms::Dashboard dashboard(app, comms, comms.neighbours());

    // A command-line run never waits for a person: its boxes stay unseen. Only the usage
    // text asked for with "/?" is also shown in a box, to a person at a display.
    kl::windows::WidgetDialogs widgetDialogs;
    const bool personAtDisplay = displayNamed() &&
                                 QApplication::platformName() != QLatin1String("offscreen") &&
                                 QApplication::platformName() != QLatin1String("minimal");
    if (!commandLineMode)
        kl::platform::setDialogs(&widgetDialogs);

    kl::windows::frmProgress progressWindow(app);
    app.setProgressWindow(&progressWindow);

    kl::windows::MainWindow mainWindow(app);
    mainWindow.attachDashboard(dashboard,
                               new kl::windows::frmComms(app, dashboard, comms.engine()));
    mainWindow.MDIForm_Load();
    QObject::connect(&dashboard, &kl::comms::Dashboard::showRequested, &mainWindow,
                     &kl::windows::MainWindow::show);
    QObject::connect(&dashboard, &kl::comms::Dashboard::ended, &application, &QApplication::exit);
    QObject::connect(&instance, &kl::app::SingleInstance::activationRequested, &mainWindow,
                     &kl::windows::MainWindow::bringToFront);

    int exitCode = 0;
    if (!dashboard.Form_Load()) {
        // The settings could not be set up: the program ends at once, without the clean-up.
        if (commandLineMode)
            dashboard.reportCommandLineSetUpFailure(commandLine);
        exitCode = 1;
    } else if (commandLineMode) {
        dashboard.runCommandLine(commandLine, personAtDisplay ? &widgetDialogs : nullptr);
    } else {
        dashboard.startDashboardMode();
        exitCode = QApplication::exec();
    }
    app.setProgressWindow(nullptr);
    kl::platform::setDialogs(nullptr);
    return exitCode;
}
