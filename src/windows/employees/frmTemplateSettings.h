#pragma once

#include <optional>

#include "employees/template_file_rules.h"
#include "windows/settings_window.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kl::model {
struct EmployeeRecord;
}

namespace kl::windows {
class MainWindow;
}

namespace kl::windows::employees {

// The template file editor: shows one user's plain template 0 from BioImages (user ID, PIN,
// user type, security level, kind, size, date) and writes a changed PIN, user type and
// security level into every plain template file of the user. It warns when the user ID in
// the template is not the user's card number. It talks to no clock and changes no setting.
class frmTemplateSettings final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTemplateSettings)

public:
    // Loads the window for `employee` and reads the user's template 0.
    frmTemplateSettings(state::AppContext& app, const model::EmployeeRecord& employee,
                        QWidget* parent = nullptr);

    int helpTopic() const override;

private:
    QWidget* buildProfileFrame();
    QLabel* valueLabel(const QString& name);
    void connectReactions();
    void subLoadSettings();
    bool blnReadPacketFromBioFile();
    void showFileProblem(bool matches);
    void selectChoice(QComboBox* combo, const QList<kl::employees::TemplateChoice>& choices,
                      std::optional<quint8> value);
    bool subValidateData(kl::employees::TemplateEdit& edit);
    std::optional<quint8> chosenValue(QComboBox* combo, bool touched,
                                      std::optional<quint8> readValue) const;
    void imgSave_Click();
    bool saveSettings() override;
    void markTemplateChanged();

    QString m_cardId;
    QString m_name;
    // What template 0 held for the two choices; empty when no template was read.
    std::optional<quint8> m_readUserType;
    std::optional<quint8> m_readSecurityLevel;
    bool m_userTypeTouched = false;
    bool m_securityTouched = false;

    QLabel* m_lblName = nullptr;
    QLabel* m_lblUserID = nullptr;
    QLineEdit* m_txtPINNumber = nullptr;
    QComboBox* m_cboUserType = nullptr;
    QComboBox* m_cboSecuritySetting = nullptr;
    QLabel* m_lblType = nullptr;
    QLabel* m_lblFileSize = nullptr;
    QLabel* m_lblFileDate = nullptr;
    QGroupBox* m_frameProblem = nullptr;
    QToolButton* m_imgSave = nullptr;
};

// Opens the editor for row `employeeIndex` of the employee table inside `host` and hides
// `caller` (the users window), which shows again when the editor closes. Nothing opens, and
// the reason goes to the audit log, when the row does not exist.
frmTemplateSettings* subFormStartTemplateSettings(state::AppContext& app, MainWindow& host,
                                                  QWidget* caller, qsizetype employeeIndex);

} // namespace kl::windows::employees
