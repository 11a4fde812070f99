#pragma once

#include <memory>

#include <QPointer>

#include "app/clsSelection.h"
#include "windows/settings_window.h"

class QGridLayout;

namespace kl::windows::app_settings {

// The windows the settings hub opens, one per tile.
enum class HubTile {
    ApplicationSettings,
    TimeClockSettings,
    FactoryTools,
    RepeatSettings,
    LogSettings,
    EmailSettings,
    Wizard,
    TimeZoneSettings,
    EmployeeSettings,
    RegionSettings,
};

// Opens the window of a tile over `caller` (the hub), which it hides until that window
// unloads. False when the window could not be opened; the starter has said why.
class HubWindowStarter {
public:
    virtual ~HubWindowStarter() = default;
    virtual bool startWindow(HubTile tile, QWidget* caller) = 0;
};

// The settings hub "Settings": one tile per settings window, and Close, which hands control
// back to the dashboard through its selection object and, when an unfinished clocking
// download replied less than 30 seconds ago, starts the "Time Clock Re-sync" wait.
class frmMaintenance final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMaintenance)

public:
    // Loads the hub: its tiles, shown by the settings, and the audit line of its load.
    frmMaintenance(state::AppContext& app, HubWindowStarter& starter, QWidget* parent = nullptr);

    // Registers the hub, remembers `caller` and the dashboard's `selection` (may be null),
    // which Close signals.
    void psubFormInit(QWidget* caller, app::clsSelection* selection);

    // The wizard's selection object, kept while the wizard is open; the hub handles none of
    // its events.
    app::clsSelection* WizardSelection() const { return m_wizardSelection.get(); }

    int helpTopic() const override;

private:
    void addTile(QGridLayout* grid, int row, int column, const QString& frameName,
                 const QString& caption, const QString& pictureName, const QString& toolTip,
                 HubTile tile);
    void subLoadSettings();
    void openTile(HubTile tile);
    void cmdCloseSettings_Click();
    bool saveSettings() override { return true; }

    HubWindowStarter& m_starter;
    QPointer<app::clsSelection> m_selectionCallback;
    std::unique_ptr<app::clsSelection> m_wizardSelection;
    bool m_closing = false;
};

} // namespace kl::windows::app_settings
