/*
 * Runs the startup steps before the dashboard loads: blnAppInit clears the run state held in the
 * shared context, and blnReadSettingsAtStart upgrades the settings file and then reads it, when
 * the file exists.
 */
#include "app/startup.h"

#include <QFile>

#include "platform/help_viewer.h"
#include "settings/ini_access.h"
#include "settings/settings_cycle.h"
#include "settings/settings_upgrade.h"
#include "state/app_context.h"

namespace kl::app {

QString helpFilePath() {
    return platform::helpFolder();
}

bool blnAppInit(state::AppContext& app) {
    app.settings.ResyncPending = false;
    app.flags.UnattendedMode = false;
    app.FirstRunPending = false;
    app.run = model::CommsRunState{};
    app.messageLog.clear();
    app.openForms.reset();
    return true;
}

bool blnReadSettingsAtStart(state::AppContext& app) {
    // A missing file returns false before any upgrade or read, and SettingsReadAtStart is left as
    // it was.
    if (!QFile::exists(settings::kvdClockIniPath()))
        return false;
    if (settings::blnUpdateIniFile(app))
        settings::subUpgradeIniFile(app);
    app.SettingsReadAtStart = settings::blnReadIniFiles(app);
    return app.SettingsReadAtStart;
}

} // namespace kl::app
