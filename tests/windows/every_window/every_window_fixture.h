/*
 * Gives tests a table of every program window, each entry a name and a lambda that builds the
 * window through the fixture and, for most, runs its psubFormInit. Entries hand what they build to
 * keep() or keepSettings(), which record it so the destructor can delete whatever is still alive.
 * open() runs an entry, shows the result and makes it the root the base fixture's helpers act on.
 * The dashboard entry alone builds the wider wiring: comms, the settings opener, the dashboard,
 * the main window, the alarm and the repeat schedule. These sit in members so that later tests can
 * reach the main window and the alarm.
 */
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/clsSelection.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "model/employee_record.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/quiet_doubles.h"
#include "scheduler/repeat_schedule.h"
#include "support/recording_neighbours.h"
#include "timezone_update/time_zone_update.h"
#include "windows/app_settings/app_settings_fixture.h"
#include "windows/app_settings/frmApplicationSettings.h"
#include "windows/app_settings/frmMaintenance.h"
#include "windows/app_settings/settings_windows_opener.h"
#include "windows/clocks/frmDirectionWizard.h"
#include "windows/clocks/frmTimeClockSettings.h"
#include "windows/clocks/frmTimeClockWizard.h"
#include "windows/employees/frmEmployees.h"
#include "windows/employees/frmTemplateSettings.h"
#include "windows/factory_tools/frmFactory.h"
#include "windows/factory_tools/frmLabels.h"
#include "windows/frmComms.h"
#include "windows/frmDateSel.h"
#include "windows/frmProgress.h"
#include "windows/main_window.h"
#include "windows/regions/frmRegionSettings.h"
#include "windows/schedule_settings/frmEventNoticeSettings.h"
#include "windows/schedule_settings/frmLogSettings.h"
#include "windows/schedule_settings/frmRepeatSettings.h"
#include "windows/time_zones/frmTimeZoneSettings.h"
#include "windows/wizard/frmWizard.h"

namespace kl::test {

// Opens every window of the program, one at a time, over a site with two clocks, with the
// dashboard in its main window, its repeat schedule on and held (the longest banner).
class EveryWindowFixture : public AppSettingsFixture {
public:
    // One table row: the object name, as tests print it, and how to build that window.
    struct Window {
        const char* name;
        // Receives the fixture so the lambda can reach its app, doubles and keep helpers; the
        // table itself is static and shared by every fixture.
        std::function<QWidget*(EveryWindowFixture&)> open;
        // False for the small dialogs, which have no help page.
        bool hasHelp = true;
    };

    // Every window, each opened and shown by its entry; the fixture owns what it opens.
    static const std::vector<Window>& windows() {
        namespace w = kl::windows;
        // Built once per process and reused by every test, so entries hold no state of their own.
        static const std::vector<Window> all = {
            {"frmComms",
             [](EveryWindowFixture& f) {
                 // Unlike the others, the dashboard view is not passed to keep(), so the
                 // destructor's loop never deletes it.
                 return f.openDashboard();
             }},
            {"frmMaintenance",
             [](EveryWindowFixture& f) {
                 // NoTiles returns false for every tile, so the hub's tiles never start another
                 // window.
                 auto* hub = new w::app_settings::frmMaintenance(f.app, f.noTiles);
                 hub->psubFormInit(nullptr, &f.selection);
                 return f.keep(hub);
             }},
            {"frmApplicationSettings",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::app_settings::frmApplicationSettings(f.app));
             }},
            {"frmTimeClockSettings",
             [](EveryWindowFixture& f) {
                 auto* window = new w::clocks::frmTimeClockSettings(f.app);
                 window->psubFormInit(nullptr);
                 return f.keep(window);
             }},
            {"frmRepeatSettings",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::schedule_settings::frmRepeatSettings(f.app));
             }},
            {"frmLogSettings",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::schedule_settings::frmLogSettings(f.app));
             }},
            {"frmEventNoticeSettings",
             [](EveryWindowFixture& f) {
                 // The callback accepts every call, so the window needs no real handler to open.
                 return f.keepSettings(new w::schedule_settings::frmEventNoticeSettings(
                     f.app, [](const QString&, const QString&, QString&) { return true; }));
             }},
            {"frmTimeZoneSettings",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::time_zones::frmTimeZoneSettings(f.app, f.update));
             }},
            {"frmEmployees",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::employees::frmEmployees(f.app, {}));
             }},
            {"frmTemplateSettings",
             [](EveryWindowFixture& f) {
                 model::EmployeeRecord employee;
                 employee.CardId = "1001";
                 employee.Name = "Ann Smith";
                 return f.keepSettings(new w::employees::frmTemplateSettings(f.app, employee));
             }},
            {"frmRegionSettings",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::regions::frmRegionSettings(f.app));
             }},
            {"frmFactory",
             [](EveryWindowFixture& f) {
                 return f.keepSettings(new w::factory_tools::frmFactory(f.app, {}));
             }},
            {"frmWizard",
             [](EveryWindowFixture& f) {
                 // The wizard gets the shared neighbours double and a callback that does nothing.
                 auto* wizard = new w::wizard::frmWizard(f.app, f.neighbours, [] {});
                 wizard->psubFormInit(nullptr, &f.selection, false);
                 return f.keep(wizard);
             }},
            {"frmProgress",
             [](EveryWindowFixture& f) {
                 auto* progress = new w::frmProgress(f.app);
                 // Filled with sample texts and flags so the progress dialog has captions to lay
                 // out.
                 progress->subFormStartProgress(u"Time Clock Re-sync"_qs, u"Please wait...."_qs,
                                                u"Downloading clockings from Front door"_qs, true,
                                                true, u"SMALL"_qs);
                 return f.keep(progress);
             },
             false},
            {"frmDateSel",
             [](EveryWindowFixture& f) { return f.keep(new w::frmDateSel(f.app.reporter)); },
             false},
            {"frmTimeClockWizard",
             [](EveryWindowFixture& f) { return f.keep(new w::clocks::frmTimeClockWizard(f.app)); },
             false},
            {"frmDirectionWizard",
             [](EveryWindowFixture& f) {
                 // An empty second argument is all the direction wizard needs to open.
                 return f.keep(new w::clocks::frmDirectionWizard(f.app, {}));
             },
             false},
            {"frmLabels",
             [](EveryWindowFixture& f) {
                 // Passes sample label values for the labels window to display.
                 return f.keep(new w::factory_tools::frmLabels(
                     f.app, {"", "TC7-0042", "2.1.7", "00-1A-2B-3C-4D-5E"}, {}));
             },
             false},
        };
        return all;
    }

protected:
    EveryWindowFixture() {
        // Two TCP clocks and repeat mode are put on the site before start(), which the constructor
        // calls last.
        site.clocks << tcpClock("1", "Front door", 4001) << tcpClock("2", "Back gate", 4002);
        site.repeatEnabled = true;
        start();
    }
    // Windows still alive are deleted first (a QPointer already gone null makes the delete do
    // nothing). The main window is then reset by hand; otherwise, being declared first, it would
    // be destroyed last, after the dashboard, schedule and alarm it was attached to.
    ~EveryWindowFixture() override {
        for (QPointer<QWidget>& window : opened)
            delete window.data();
        mainWindow.reset();
    }
    // Points the base fixture's root() at the window open() returned last.
    QWidget* root() const override { return current; }

    // Opens and shows the window of `entry`.
    QWidget* open(const Window& entry) {
        current = entry.open(*this);
        current->show();
        return current;
    }

    // Stays null until the dashboard entry runs, which is why tests check it before use.
    std::unique_ptr<windows::MainWindow> mainWindow;
    // The dashboard's alarm, once the dashboard is open.
    std::unique_ptr<scheduler::AlarmNotification> alarm;

private:
    struct NoTiles final : windows::app_settings::HubWindowStarter {
        // Refuses every tile, so no window opens from the hub in these tests.
        bool startWindow(windows::app_settings::HubTile, QWidget*) override { return false; }
    };

    // Records the window for deletion at teardown and returns it so a lambda can end with a single
    // call.
    QWidget* keep(QWidget* window) {
        opened.push_back(window);
        return window;
    }
    // For windows derived from SettingsWindow: psubFormInit(nullptr) runs before the window is
    // recorded.
    QWidget* keepSettings(windows::SettingsWindow* window) {
        window->psubFormInit(nullptr);
        return keep(window);
    }
    QWidget* openDashboard() {
        // Comms is built first with default transport options, because the dashboard, the view and
        // the alarm all take parts of it.
        comms = std::make_unique<kl::comms::CommsWiring>(app, legacy::link::TransportOptions{});
        opener = std::make_unique<windows::app_settings::SettingsWindowsOpener>(app, neighbours);
        // The neighbours double fills three of the dashboard's ports, and the opener fills the
        // fourth.
        dashboard = std::make_unique<kl::comms::Dashboard>(
            app, *comms, kl::comms::DashboardPorts{neighbours, neighbours, neighbours, *opener});
        mainWindow = std::make_unique<windows::MainWindow>(app);
        auto* view = new windows::frmComms(app, *dashboard, comms->engine());
        mainWindow->attachDashboard(*dashboard, view);
        // The opener is attached only once both the main window and the view exist.
        opener->attach(*mainWindow, view);
        dashboard->Form_Load();
        // Sets the repeat flag as held once the dashboard has loaded.
        app.flags.RepeatOnHold = true;
        mailer = std::make_unique<scheduler::AlarmMailer>(app);
        // The alarm needs the mailer and the comms run files, so both are built before it, and the
        // schedule after it.
        alarm = std::make_unique<scheduler::AlarmNotification>(app, *mailer, comms->runFiles());
        schedule = std::make_unique<scheduler::RepeatSchedule>(app, sequences, neighbours, *alarm);
        mainWindow->attachRepeatSchedule(*schedule);
        mainWindow->attachAlarm(*alarm);
        view->attachRepeatSchedule(*schedule);
        mainWindow->MDIForm_Load();
        mainWindow->show();
        // One tick of each timer is run by hand so the header's repeat state is in place before
        // any test measures it.
        schedule->tmrSystem_Timer();
        schedule->tmrFlash_Timer();
        return view;
    }

    RecordingNeighbours neighbours;
    NoTiles noTiles;
    app::clsSelection selection;
    // Constructed from app, which the base fixture declares, so app already exists here.
    timezone_update::TimeZoneUpdate update{app};
    std::unique_ptr<kl::comms::CommsWiring> comms;
    std::unique_ptr<windows::app_settings::SettingsWindowsOpener> opener;
    std::unique_ptr<kl::comms::Dashboard> dashboard;
    NoSequences sequences;
    std::unique_ptr<scheduler::AlarmMailer> mailer;
    std::unique_ptr<scheduler::RepeatSchedule> schedule;
    // QPointer entries go null when a window is destroyed elsewhere, so the destructor never
    // deletes a window twice.
    std::vector<QPointer<QWidget>> opened;
    QPointer<QWidget> current;
};

} // namespace kl::test
