#pragma once

#include <utility>
#include <vector>

#include <QList>
#include <QString>

#include "employees/user_command_runs.h"
#include "model/clock_record.h"
#include "windows/settings_window.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace kl::windows::employees {

// The users window "Users": the users of the employee file and the enabled clocks, each in a
// list with check boxes, and the command column that sends, fetches and deletes templates on
// every checked clock for every checked user. It edits no setting; its clock list works on a
// copy of the clock table of which only the check marks change.
class frmEmployees final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmEmployees)

public:
    frmEmployees(state::AppContext& app, kl::employees::SingleCommandRun runCommand,
                 QWidget* parent = nullptr);

    int helpTopic() const override;

    bool usersChecked() const;
    bool clocksChecked() const;

private:
    struct ListFrameNames {
        QString frame, title, label, combo, all, none, list;
    };
    QWidget* buildUsersFrame();
    QWidget* buildClocksFrame();
    QWidget* buildListFrame(const ListFrameNames& names,
                            const QList<std::pair<QString, int>>& sorts, QComboBox*& combo,
                            QListWidget*& list);
    QWidget* buildCommandColumn();
    QPushButton* commandButton(QWidget* column, const QString& name, const QString& caption);
    void connectReactions();

    void subLoadSettings();
    void subFillEmployeeList();
    void subFillClockCheckList();
    void subUpdateSelectionState();
    void itemChecked(QListWidgetItem* item, bool users);
    void selectAll(bool users, bool checked);
    void cmdRefresh_Click();
    // Runs one of the command column's runs with the window's buttons and lists blocked, so no
    // second run can start inside it; refills the user list when `refill` and the run went.
    void
    runCommand(bool (kl::employees::UserCommandRuns::*run)(const kl::employees::UserRunSelection&),
               bool refill);
    void setControlsEnabled(bool enabled);

    bool saveSettings() override { return true; }

    kl::employees::UserCommandRuns m_runs;
    std::vector<model::ClockRecord> m_clocks;

    QComboBox* m_cboSortEmployeesBy = nullptr;
    QComboBox* m_cboSortTimeClocksBy = nullptr;
    QListWidget* m_lstEmployees = nullptr;
    QListWidget* m_lstTimeClocks = nullptr;
    QWidget* m_frameBioFunctions = nullptr;
};

} // namespace kl::windows::employees
