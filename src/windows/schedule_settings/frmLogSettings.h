#pragma once

#include "platform/process_start.h"
#include "settings_tools/log_folders.h"
#include "windows/settings_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kl::windows::schedule_settings {

// "Audit Logs": the logging switches and the log maintenance limits, the status of the two
// log folders, a viewer for one log file and the clearing of a folder after two questions. A
// valid Save writes KVDClock.ini and closes the window; the live settings change only then.
class frmLogSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmLogSettings)

public:
    // Loads the window and fills it from the live settings.
    explicit frmLogSettings(state::AppContext& app, QWidget* parent = nullptr);

    int helpTopic() const override;

    // The program that shows a log file: KESTRELINK_LOG_VIEWER when set, else "xdg-open". It
    // gets the file's path as its one argument.
    static platform::DesktopHelper viewerProgram();

private:
    QWidget* buildCleanupFrame();
    QWidget* buildGeneralFrame();
    QWidget* buildDataBaseFrame();
    QToolButton* pictureButton(const QString& name, const QString& toolTip, const QString& caption,
                               QLayout* into);
    QLineEdit* numberBox(const QString& name, const QString& arrowsName, int defaultValue,
                         QLayout* into);
    void connectReactions();
    void trace(const QString& procedure);
    void subLoadSettings();
    void showFolderStatus(const QString& folderName, QLabel* label);
    void viewLog(const QString& folderName);
    void clearLogs(const QString& folderName, QLabel* label);
    settings_tools::LogForm readForm() const;
    void cmdSave_Click();
    void closeClicked();
    bool saveSettings() override;
    void formUnloading() override;

    QCheckBox* m_chbMaintenanceOnExit = nullptr;
    QLineEdit* m_txtCleanDays = nullptr;
    QLineEdit* m_txtMaxLogSize = nullptr;
    QCheckBox* m_chbLogGeneralEnabled = nullptr;
    QCheckBox* m_chbLogGeneralApplication = nullptr;
    QCheckBox* m_chbLogGeneralErrors = nullptr;
    QLabel* m_lblCurrentGeneralLogInfo = nullptr;
    QGroupBox* m_frameDataBase = nullptr;
    QCheckBox* m_chbLogDataBaseEnabled = nullptr;
    QCheckBox* m_chbLogDataBaseApplication = nullptr;
    QCheckBox* m_chbLogDataBaseTransactions = nullptr;
    QLabel* m_lblCurrentExternalDataBaseLogInfo = nullptr;
};

} // namespace kl::windows::schedule_settings
