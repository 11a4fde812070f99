#pragma once

#include <functional>

#include <QPointer>

#include "app/help_topics.h"
#include "windows/settings_window.h"
#include "windows/wizard/wizard_steps.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kl::state {
struct AppContext;
} // namespace kl::state
namespace kl::app {
class clsSelection;
} // namespace kl::app

namespace kl::comms {
class TimeZoneUpdatePort;
}

namespace kl::windows::wizard {

// The first-run setup wizard "Kestrelink Wizard": automatic daylight-saving updates, the
// computer's time zone, an optional Tempovant Live link with its consumer key and API mode,
// then one time clock after another. Its answers are saved as they are given, so the
// dashboard finds a configured installation when the wizard is done.
class frmWizard final : public SettingsWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWizard)

public:
    // `endProgram` ends the program at once, for Cancel on the first step.
    frmWizard(state::AppContext& app, comms::TimeZoneUpdatePort& timeZoneUpdate,
              std::function<void()> endProgram, QWidget* parent = nullptr);

    // Registers the window, keeps `caller` (shown again when the wizard closes) and
    // `selection` (signalled by Done; may be null) and draws the first step.
    // `freshInstallation` says this run wrote the settings file: only then may the wizard
    // replace the clock table and delete the file when the user leaves at the first step.
    void psubFormInit(QWidget* caller, app::clsSelection* selection, bool freshInstallation);

    int wizardStep() const { return m_step; }
    int wizardClockIndex() const { return m_clockIndex; }

    // Refills the time-zone list from the time-zone table.
    void subFillSetupTimeZoneControls();

    int helpTopic() const override { return app::HtmlHelpContexts::frmWizard; }

protected:
    // Return presses Next, as in a dialog: a push button that has the focus takes it itself.
    void keyPressEvent(QKeyEvent* event) override;
    // The keyboard starts on Next when the focus is elsewhere as the wizard shows.
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    QRadioButton* addOption(QButtonGroup* group, const QString& name, int id,
                            const QString& caption);
    void subKestrelinkSetup();
    void drawStep();
    void drawClockSteps();
    void subHideSetupControls();
    void showTexts(const QString& question, const QString& note = {},
                   const QString& extraNote = {});
    void showAnswer(QWidget* control, bool focus = false);
    QString clockNumberText() const;

    void cmdSetupNext_Click();
    // Whether KVDClock.ini still notes the wizard as due (it was never completed).
    bool wizardStillDue();
    void cmdSetupBack_Click();
    void cmdExitWizard_Click();
    void cmdTestAPI_Click();
    void cboAPI_Mode_Click();
    void txtConsumerKey_Change();
    void cmbModel_Click();
    void carryOut(WizardAction action);
    void storeTerminal();
    void save();
    // Its answers are saved step by step; there is nothing left to save when it closes.
    bool saveSettings() override { return true; }

    WizardAnswers answers() const;

    comms::TimeZoneUpdatePort& m_timeZoneUpdate;
    std::function<void()> m_endProgram;

    QGroupBox* m_frameCentre = nullptr;
    QWidget* m_frmQuestion = nullptr;
    QLabel* m_lblBigSetupText = nullptr;
    QLabel* m_lblSmallNoteSetupText = nullptr;
    QLabel* m_lblSmallExtraNoteSetupText = nullptr;
    QPushButton* m_cmdSetupBack = nullptr;
    QPushButton* m_cmdSetupNext = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdTestAPI = nullptr;
    QButtonGroup* m_optAutoDLSUpdate = nullptr;
    QButtonGroup* m_optYesNoSetup = nullptr;
    QButtonGroup* m_optAnotherClock = nullptr;
    QButtonGroup* m_optNewClockNetworkType = nullptr;
    QComboBox* m_cmbSetupTimeZone = nullptr;
    QComboBox* m_cboAPI_Mode = nullptr;
    QComboBox* m_cmbModel = nullptr;
    QComboBox* m_cmbModemPort = nullptr;
    QLineEdit* m_txtConsumerKey = nullptr;
    QLineEdit* m_txtNewClockName = nullptr;
    QLineEdit* m_txtNewClockIPaddress = nullptr;
    QLineEdit* m_txtNewHostname = nullptr;

    QPointer<app::clsSelection> m_selection;
    bool m_freshInstallation = false;
    int m_step = 0;
    int m_clockIndex = 0;
    // Where the wizard's clocks begin in the clock table: 0 on a fresh installation (its
    // placeholder clock is replaced), else behind the clocks already configured.
    size_t m_firstPosition = 0;
    QString m_strHostTimeZone;
    NetworkChoice m_networkType = NetworkChoice::None;
};

} // namespace kl::windows::wizard
