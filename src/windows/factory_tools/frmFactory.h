#pragma once

#include <vector>

#include "clock_service/factory_tools.h"
#include "model/clock_record.h"
#include "windows/settings_window.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kl::windows::factory_tools {

// "Factory Settings": the enabled clocks with tick boxes, and four actions that run on every
// ticked clock in turn (firmware, model, date-based menu access on and off). It works on its
// own copy of the clock table, edits no settings and saves nothing. One action runs at a
// time: while it runs, every button and the list are disabled and another click is ignored.
class frmFactory final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmFactory)

public:
    frmFactory(state::AppContext& app, settings_tools::ClockCommandRunner runCommand,
               QWidget* parent = nullptr);

    // The working list, at the clock table's indexes.
    const std::vector<model::ClockRecord>& workingList() const { return m_clocks; }
    bool actionRunning() const { return m_running; }
    bool anyClockSelected() const;

    int helpTopic() const override;

private:
    void subLoadSettings();
    void subRefreshClockList();
    void subCheckSelections();
    void lstTimeClocks_ItemCheck(QListWidgetItem* item);
    void selectAll(bool selected);
    void cmdRefresh_Click();
    // Runs `action` as the window's one action, with its buttons disabled meanwhile.
    void runAction(const std::function<void(const clock_service::FactoryRunServices&)>& action);
    void setActionControlsEnabled(bool enabled);
    kl::employees::ClockSort sort() const;
    bool saveSettings() override { return true; }

    settings_tools::ClockCommandRunner m_runCommand;
    std::vector<model::ClockRecord> m_clocks;
    QComboBox* m_cboSortTimeClocksBy = nullptr;
    QListWidget* m_lstTimeClocks = nullptr;
    std::vector<QPushButton*> m_buttons;
    bool m_running = false;
};

} // namespace kl::windows::factory_tools
