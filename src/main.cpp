#include <cstdio>

#include <QApplication>

#include "app/app_context.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "windows/frmProgress.h"
#include "windows/main_window.h"
#include "windows/widget_dialogs.h"

int main(int argc, char* argv[]) {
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

    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty()) {
        std::fprintf(stderr,
                     "Kestrelink: command-line mode is not available in this build yet; "
                     "\"%s\" was not run.\n",
                     qPrintable(arguments.join(QLatin1Char(' '))));
        return 1;
    }

    kl::windows::WidgetDialogs widgetDialogs;
    kl::platform::setDialogs(&widgetDialogs);

    kl::windows::frmProgress progressWindow(app);
    app.setProgressWindow(&progressWindow);

    kl::windows::MainWindow mainWindow(app);
    QObject::connect(&instance, &kl::app::SingleInstance::activationRequested, &mainWindow,
                     &kl::windows::MainWindow::bringToFront);
    mainWindow.show();
    const int exitCode = QApplication::exec();
    app.setProgressWindow(nullptr);
    kl::platform::setDialogs(nullptr);
    return exitCode;
}
