#include "windows/clocks/clock_settings_opener.h"

#include "app/clsSelection.h"
#include "settings/settings_cycle.h"
#include "state/app_context.h"
#include "windows/clocks/frmTimeClockSettings.h"
#include "windows/main_window.h"

namespace kl::windows::clocks {

ClockSettingsOpener::ClockSettingsOpener(app::AppContext& app,
                                         comms::DashboardWindowsPort& notBuilt)
    : m_app(app), m_notBuilt(notBuilt) {}

void ClockSettingsOpener::attach(MainWindow& host, QWidget* dashboardView) {
    m_host = &host;
    m_dashboardView = dashboardView;
}

bool ClockSettingsOpener::subFormStartMaintenance(app::clsSelection& selection) {
    if (!m_host)
        return false;
    // The window starts from what the file holds now; a failed read is reported by the read
    // itself and leaves the tables as they were.
    settings::blnReadIniFiles(m_app);
    auto* window = new frmTimeClockSettings(m_app);
    m_host->addChildWindow(window);
    window->psubFormInit(m_dashboardView);
    QPointer<app::clsSelection> callback(&selection);
    QObject::connect(window, &frmTimeClockSettings::unloaded, window, [callback] {
        if (callback)
            callback->psubSelMade(false, 0, QString(), QString());
    });
    if (m_dashboardView)
        m_dashboardView->hide();
    window->show();
    return true;
}

bool ClockSettingsOpener::subFormStartWizard(app::clsSelection& selection) {
    return m_notBuilt.subFormStartWizard(selection);
}

} // namespace kl::windows::clocks
