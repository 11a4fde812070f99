#pragma once

#include <array>

#include "settings_tools/repeat_lists.h"
#include "windows/settings_window.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QLineEdit;
class QTimeEdit;

namespace kl::windows::schedule_settings {

// "Repeat Settings": repeat mode on or off, the continuous, periodic and daily sequences with
// their periods, daily times and command lists. The lists offer what the command profile
// allows, and a command stands ticked in one list only. KVDClock.ini and the live settings
// change only through a valid Save (or "Yes" to "Save changed settings?"), which also closes
// the window.
class frmRepeatSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmRepeatSettings)

public:
    // Loads the window and fills it from the live settings.
    explicit frmRepeatSettings(state::AppContext& app, QWidget* parent = nullptr);

    int helpTopic() const override;

private:
    QWidget* buildProfileFrame();
    QWidget* buildContinuousFrame();
    QWidget* buildPeriodicFrame();
    QWidget* buildDailyFrame();
    QListWidget* commandList(const QString& name, const QString& toolTip);
    void connectReactions();
    void subLoadSettings();
    void fillList(settings_tools::RepeatList list);
    void showTicks();
    void list_Click(settings_tools::RepeatList list, QListWidgetItem* item);
    settings_tools::RepeatForm readForm() const;
    void cmdSave_Click();
    bool saveSettings() override;

    QCheckBox* m_chbRepeatEnable = nullptr;
    QCheckBox* m_chbEmployeeTxtUpdateEnable = nullptr;
    QLineEdit* m_txtContinousPeriod = nullptr;
    QLineEdit* m_txtRepeatPeriod = nullptr;
    std::array<QTimeEdit*, 6> m_dteRepeatTime{};
    std::array<QCheckBox*, 6> m_chbDailyTriggerAt{};
    std::array<QListWidget*, settings_tools::RepeatListCount> m_lists{};
    settings_tools::RepeatTicks m_ticks;
    // Stored values the window could not show (a daily time that is no time of day, a list
    // with a piece that is no number): saved as stored until the user changes that control.
    std::array<QString, 6> m_keptTimes;
    std::array<QString, settings_tools::RepeatListCount> m_keptLists;
};

} // namespace kl::windows::schedule_settings
