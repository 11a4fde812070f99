/*
 * Opens the dashboard's settings hub and wizard and the hub's tile windows. Each opening builds
 * the window, registers it with the attached main window, initialises it with its caller and shows
 * it while hiding that caller. Nothing opens before attach sets the host, and the wizard and
 * time-zone window also need attachTimeZoneUpdate. The services from setServices are read as each
 * window is built. A tile with no window here falls through to an error report and a message box:
 * the wizard tile, and users or time zones when their service is missing.
 */
#include "windows/app_settings/settings_windows_opener.h"

#include <QCoreApplication>

#include "platform/dialogs.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "timezone_update/time_zone_update.h"
#include "windows/app_settings/frmApplicationSettings.h"
#include "windows/clocks/frmTimeClockSettings.h"
#include "windows/employees/frmEmployees.h"
#include "windows/factory_tools/frmFactory.h"
#include "windows/main_window.h"
#include "windows/regions/frmRegionSettings.h"
#include "windows/schedule_settings/frmEventNoticeSettings.h"
#include "windows/schedule_settings/frmLogSettings.h"
#include "windows/schedule_settings/frmRepeatSettings.h"
#include "windows/time_zones/frmTimeZoneSettings.h"
#include "windows/wizard/frmWizard.h"

namespace kl::windows::app_settings {

using namespace Qt::StringLiterals;

SettingsWindowsOpener::SettingsWindowsOpener(state::AppContext& app,
                                             comms::DashboardWindowsPort& notBuilt)
    : m_app(app), m_notBuilt(notBuilt) {}

void SettingsWindowsOpener::attach(MainWindow& host, QWidget* dashboardView) {
    m_host = &host;
    m_dashboardView = dashboardView;
}

bool SettingsWindowsOpener::subFormStartMaintenance(app::clsSelection& selection) {
    if (!m_host)
        return false;
    // The hub gets this opener as its starter, so its tile clicks come back to startWindow.
    auto* hub = new frmMaintenance(m_app, *this);
    m_host->addChildWindow(hub);
    hub->psubFormInit(m_dashboardView, &selection);
    show(hub, m_dashboardView);
    return true;
}

void SettingsWindowsOpener::attachTimeZoneUpdate(timezone_update::TimeZoneUpdate& update) {
    m_timeZoneUpdate = &update;
}

// Leaving the wizard at its first step ends the program at once, saving nothing.
bool SettingsWindowsOpener::subFormStartWizard(app::clsSelection& selection) {
    if (!m_host || !m_timeZoneUpdate)
        return m_notBuilt.subFormStartWizard(selection);
    // The callback given to the wizard exits the application's event loop with code 0.
    auto* wizard =
        new windows::wizard::frmWizard(m_app, *m_timeZoneUpdate, [] { QCoreApplication::exit(0); });
    m_host->addChildWindow(wizard);
    // The wizard is told whether the settings file was created during this run.
    wizard->psubFormInit(m_dashboardView, &selection, m_app.SettingsFileCreatedThisRun);
    show(wizard, m_dashboardView);
    return true;
}

bool SettingsWindowsOpener::startWindow(HubTile tile, QWidget* caller) {
    if (!m_host)
        return false;
    switch (tile) {
    case HubTile::ApplicationSettings:
        // Only the clock command runner, cloud test and back office go to this window, in the
        // field order of its Tools.
        open(new frmApplicationSettings(m_app, {m_services.runClockCommand, m_services.testCloudApi,
                                                m_services.backoffice}),
             caller);
        return true;
    case HubTile::RepeatSettings:
        open(new windows::schedule_settings::frmRepeatSettings(m_app), caller);
        return true;
    case HubTile::LogSettings:
        open(new windows::schedule_settings::frmLogSettings(m_app), caller);
        return true;
    case HubTile::FactoryTools:
        open(new windows::factory_tools::frmFactory(m_app, m_services.runClockCommand), caller);
        return true;
    case HubTile::RegionSettings:
        open(new windows::regions::frmRegionSettings(m_app), caller);
        return true;
    case HubTile::EmailSettings:
        open(
            new windows::schedule_settings::frmEventNoticeSettings(m_app, m_services.sendAlarmMail),
            caller);
        return true;
    default:
        break;
    }
    // The clock window is built by hand rather than through open, so its service peers are set
    // before it is registered and initialised.
    if (tile == HubTile::TimeClockSettings) {
        // The clock window starts from what the file holds now; a failed read is reported by
        // the read itself and leaves the tables as they were.
        settings::blnReadIniFiles(m_app);
        auto* window = new windows::clocks::frmTimeClockSettings(m_app, m_services.runClockCommand);
        window->setClockServicePeers(m_services.clockService);
        m_host->addChildWindow(window);
        window->psubFormInit(caller);
        show(window, caller);
        return true;
    }
    // The users window opens only when a user command runner was given; otherwise the request
    // falls through to the report below.
    if (tile == HubTile::EmployeeSettings && m_services.runUserCommand) {
        open(new windows::employees::frmEmployees(m_app, m_services.runUserCommand), caller);
        return true;
    }
    // The time-zone window needs the attached update; without it the request is reported as not
    // available.
    if (tile == HubTile::TimeZoneSettings && m_timeZoneUpdate) {
        open(new windows::time_zones::frmTimeZoneSettings(m_app, *m_timeZoneUpdate), caller);
        return true;
    }
    // The error is reported, then the user is told, and false tells the hub nothing opened.
    m_app.reporter.subReportError(false, u"frmMaintenance"_s, u"startWindow()"_s, QString(), 0,
                                  u"This settings window is not built in this version"_s);
    platform::dialogs().messageBox(
        u"This settings window is not available in this version."_s,
        platform::MsgBoxStyle::OkOnly | platform::MsgBoxStyle::Information, u"Settings"_s);
    return false;
}

// Registering comes before initialising, and showing comes last, since showing also hides the
// caller.
void SettingsWindowsOpener::open(SettingsWindow* window, QWidget* caller) {
    m_host->addChildWindow(window);
    window->psubFormInit(caller);
    show(window, caller);
}

void SettingsWindowsOpener::show(QWidget* window, QWidget* caller) {
    // The caller may be null, for example when the dashboard view was never given or was
    // destroyed; then only the window is shown.
    if (caller)
        caller->hide();
    window->show();
}

} // namespace kl::windows::app_settings
