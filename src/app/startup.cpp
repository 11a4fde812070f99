#include "app/startup.h"

#include "app/app_context.h"
#include "platform/program_folder.h"

namespace kl::app {

QString helpFilePath() {
    return platform::programPath(QStringLiteral("KestrelinkHelp.chm"));
}

bool blnAppInit(AppContext& app) {
    app.settings.ResyncPending = false;
    app.flags.UnattendedMode = false;
    app.FirstRunPending = false;
    app.run = comms::CommsRunState{};
    app.messageLog.clear();
    app.openForms.reset();
    return true;
}

bool blnReadSettingsAtStart(AppContext&) {
    return false;
}

} // namespace kl::app
