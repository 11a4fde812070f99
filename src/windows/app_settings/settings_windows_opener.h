#pragma once

#include <functional>

#include <QPointer>

#include "clock_service/service_buttons.h"
#include "comms/dashboard_neighbours.h"
#include "employees/user_command_runs.h"
#include "settings_tools/menu_keys.h"
#include "windows/app_settings/frmMaintenance.h"

class QWidget;

namespace kl::state {
struct AppContext;
}

namespace kl::cloud {
class BackofficeAssetApi;
}

namespace kl::timezone_update {
class TimeZoneUpdate;
}

namespace kl::windows {
class MainWindow;
class SettingsWindow;
} // namespace kl::windows

namespace kl::windows::app_settings {

// What the settings windows ask of the running program: a command on one clock (the menu-key
// upload), the alarm mail's send step (the test mail), the cloud credentials test, the back
// office's asset registry and a command on one clock for one user (the users window). Any may be
// empty where the program does not run them; the window then says the work was not done.
struct SettingsWindowServices {
    settings_tools::ClockCommandRunner runClockCommand;
    std::function<bool(const QString& subject, const QString& body, QString& failure)>
        sendAlarmMail;
    std::function<void(QString& address)> testCloudApi;
    cloud::BackofficeAssetApi* backoffice = nullptr;
    kl::employees::SingleCommandRun runUserCommand;
    // What the clock window's service buttons reach besides the command runner.
    clock_service::ClockServicePeers clockService;
};

// Opens the settings windows inside the main window: the settings hub for the dashboard's
// Settings, the setup wizard, and from the hub's tiles the application, clock and time-zone
// settings windows. The windows of tiles that this version does not have are reported as
// not available.
class SettingsWindowsOpener final : public comms::DashboardWindowsPort, public HubWindowStarter {
public:
    SettingsWindowsOpener(state::AppContext& app, comms::DashboardWindowsPort& notBuilt);

    // The windows open inside `host`; the hub opens in place of `dashboardView`, which it
    // hides while it is open. Until this is called nothing opens.
    void attach(MainWindow& host, QWidget* dashboardView);
    // The time-zone update the wizard and the time-zone window run; until it is given
    // neither opens (the wizard is then reported through `notBuilt`).
    void attachTimeZoneUpdate(timezone_update::TimeZoneUpdate& update);
    void setServices(SettingsWindowServices services) { m_services = std::move(services); }

    // Opens the hub over the dashboard; `selection` is signalled when the hub closes. False
    // when there is no main window to open it in.
    bool subFormStartMaintenance(app::clsSelection& selection) override;
    bool subFormStartWizard(app::clsSelection& selection) override;

    bool startWindow(HubTile tile, QWidget* caller) override;

private:
    void show(QWidget* window, QWidget* caller);
    void open(SettingsWindow* window, QWidget* caller);

    state::AppContext& m_app;
    comms::DashboardWindowsPort& m_notBuilt;
    MainWindow* m_host = nullptr;
    timezone_update::TimeZoneUpdate* m_timeZoneUpdate = nullptr;
    QPointer<QWidget> m_dashboardView;
    SettingsWindowServices m_services;
};

} // namespace kl::windows::app_settings
