#pragma once

#include <QPointer>

#include "comms/dashboard_neighbours.h"

class QWidget;

namespace kl::app {
struct AppContext;
}

namespace kl::windows {
class MainWindow;
}

namespace kl::windows::clocks {

// Opens the settings windows for the dashboard. The settings hub is not built yet, so the
// dashboard's Settings opens the clock settings window straight away; the setup wizard is
// still reported as not built through `notBuilt`.
class ClockSettingsOpener final : public comms::DashboardWindowsPort {
public:
    ClockSettingsOpener(app::AppContext& app, comms::DashboardWindowsPort& notBuilt);

    // The windows open inside `host`, in place of `dashboardView`, which they hide while
    // they are open. Until this is called nothing opens.
    void attach(MainWindow& host, QWidget* dashboardView);

    // Reads the settings again and opens the clock settings window over the dashboard;
    // `selection` is called back when the window unloads. False when there is no main
    // window to open it in.
    bool subFormStartMaintenance(app::clsSelection& selection) override;
    bool subFormStartWizard(app::clsSelection& selection) override;

private:
    app::AppContext& m_app;
    comms::DashboardWindowsPort& m_notBuilt;
    MainWindow* m_host = nullptr;
    QPointer<QWidget> m_dashboardView;
};

} // namespace kl::windows::clocks
