// How frmWizard draws each of its steps: texts, answer controls and the two step buttons.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "state/app_context.h"
#include "windows/list_controls.h"
#include "windows/wizard/frmWizard.h"

namespace kl::windows::wizard {

using namespace Qt::StringLiterals;

namespace {

const QString NewLine = u"\r\n"_s;
const QString NameNote = u"Note: This should be something that easily identifies the time clock "
                         u"or its location.\r\nExample: Staff entry, Sydney Branch or Sydney "
                         u"Brach(Staff entry)"_s;
// One row per port, COMM1 to COMM255; row n stands for port n+1 when the terminal is stored.
constexpr int SerialPortRows = 255;

void showOptions(QButtonGroup* group) {
    for (QAbstractButton* button : group->buttons())
        button->show();
}

// Clears a set of options: an exclusive group would keep one checked.
void clearChoice(QButtonGroup* group) {
    // Turning exclusivity off first lets the checked button be unchecked; with it back on, the
    // group shows no choice, so an option step starts with nothing picked.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

} // namespace

QString frmWizard::clockNumberText() const {
    // The cloud clock takes the first position, so terminals are numbered from 1 either way.
    return QString::number(m_app.ExtDbSettings.Enabled ? m_clockIndex : m_clockIndex + 1);
}

// Redraws the current step. It sets the "Step x of y" title from the step's place in the walk,
// counting the cloud steps only when the link is on. It then restores the default captions that
// steps 0 and 16 change, draws the step and finally moves the keyboard focus.
void frmWizard::subKestrelinkSetup() {
    const bool cloudSteps = m_app.ExtDbSettings.Enabled;
    m_frameCentre->setTitle(u"Step %1 of %2"_s.arg(shownStepNumber(m_step, cloudSteps))
                                .arg(shownStepCount(cloudSteps)));
    m_cmdSetupBack->setText(u"Previous"_s);
    m_cmdSetupNext->setText(u"Next"_s);
    drawStep();
    // Return presses Next on every page. A push button that has the focus takes Return itself,
    // so the focus never stays on Previous, nor where Qt put it when the page hid an answer.
    QWidget* focus = QApplication::focusWidget();
    // The focus stays where it is when it sits on a visible answer control, such as a text box the
    // step has just focused.
    const bool onAnswer =
        focus != nullptr && focus->isVisible() && m_frmQuestion->isAncestorOf(focus);
    if (onAnswer || focus == m_cmdSetupNext)
        return;
    // With Next disabled, the focus must not fall on Previous either, so it is cleared instead
    // when it is inside the wizard.
    if (m_cmdSetupNext->isEnabled())
        m_cmdSetupNext->setFocus(Qt::OtherFocusReason);
    else if (focus != nullptr && isAncestorOf(focus))
        focus->clearFocus();
}

// Each step starts from a blank page. Every control under the question frame, at any depth, and
// both note labels are hidden, so a step shows only what it switches on. The daylight-saving
// choice is cleared every time, so revisiting step 1 asks afresh.
void frmWizard::subHideSetupControls() {
    for (QWidget* control : m_frmQuestion->findChildren<QWidget*>())
        control->hide();
    m_lblSmallNoteSetupText->hide();
    m_lblSmallExtraNoteSetupText->hide();
    clearChoice(m_optAutoDLSUpdate);
}

// Empty notes leave their labels hidden, as subHideSetupControls left them; the question label is
// always overwritten.
void frmWizard::showTexts(const QString& question, const QString& note, const QString& extraNote) {
    m_lblBigSetupText->setText(question);
    if (!note.isEmpty()) {
        m_lblSmallNoteSetupText->setText(note);
        m_lblSmallNoteSetupText->show();
    }
    if (!extraNote.isEmpty()) {
        m_lblSmallExtraNoteSetupText->setText(extraNote);
        m_lblSmallExtraNoteSetupText->show();
    }
}

// Only the typed-answer steps ask for focus. On pick-list steps subKestrelinkSetup then moves the
// focus to Next when Next is enabled.
void frmWizard::showAnswer(QWidget* control, bool focus) {
    control->show();
    if (focus)
        control->setFocus();
}

// Steps 0 to 6 are the setup questions, and any higher step is handed to drawClockSteps. Each case
// enables Next only where the step already has a usable answer; the other cases draw it disabled.
void frmWizard::drawStep() {
    switch (m_step) {
    case 0:
        subHideSetupControls();
        m_frameCentre->show();
        showTexts(u"Welcome to Tempovant Kestrelink!"_s + NewLine +
                      u"Before you start, I have a couple of quick questions to get you setup."_s,
                  u"Note: To complete the following installation you will need to know all "
                  u"clock addressing information (e.g Clock ID#, Hostname(DNS) or IP addresses "
                  u"etc)."_s);
        // On the first step the back button reads Cancel, and backStep sends step 0 to
        // ExitWizardStep.
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupBack->setText(u"Cancel"_s);
        m_cmdSetupNext->setEnabled(true);
        break;
    case 1:
        subHideSetupControls();
        showTexts(u"Would you like daylight savings"_s + NewLine +
                      u"profiles updated automatically?"_s,
                  u"Note: Requires internet access."_s);
        showOptions(m_optAutoDLSUpdate);
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupNext->setEnabled(false);
        break;
    case 2:
        subHideSetupControls();
        showTexts(u"Please select the time zone"_s + NewLine +
                      u"where Kestrelink will be running."_s,
                  u"Help: Typically this is the host PC (or Server) location."_s + NewLine +
                      u"It is important to select the right location to ensure timeclock(s) "
                      u"time are set correctly."_s);
        showAnswer(m_cmbSetupTimeZone);
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupNext->setEnabled(false);
        break;
    case 3:
        subHideSetupControls();
        showTexts(u"Is Kestrelink linking to an existing\rTempovant Live cloud account?"_s,
                  u"Note: Requires active Tempovant Live subscription and API Consumer Key."_s);
        showOptions(m_optYesNoSetup);
        clearChoice(m_optYesNoSetup);
        // Drawing this step drops any cloud link chosen earlier and restarts the clock count.
        // Coming back here and answering No therefore leaves the cloud steps out of both the title
        // and the clock numbering.
        m_app.ExtDbSettings.Enabled = false;
        m_cmdSetupNext->setEnabled(false);
        m_clockIndex = 0;
        break;
    case 4:
        subHideSetupControls();
        showTexts(u"Please enter your"_s + NewLine + u"Tempovant Live API consumer key"_s,
                  u"Note: Testing requires internet access."_s);
        showAnswer(m_txtConsumerKey);
        showAnswer(m_cmdTestAPI);
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupNext->setEnabled(false);
        break;
    case 5:
        subHideSetupControls();
        showTexts(u"Please select the Tempovant Live API mode required"_s,
                  u"Desktop Mode - Tempovant Studio is master"_s + NewLine +
                      u"Cloud Mode - Tempovant Live is master"_s);
        showAnswer(m_cboAPI_Mode);
        // Index -1 shows no mode selected, so the user must pick one again even when revisiting.
        m_cboAPI_Mode->setCurrentIndex(-1);
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupNext->setEnabled(false);
        break;
    case 6:
        // Saves before drawing. Step 6 is reached from the link question, from the API mode step,
        // or by going back from steps 7 and 8, so everything answered so far is stored before the
        // clock questions.
        save();
        subHideSetupControls();
        showTexts(u"Would you like to configure"_s + NewLine + u"time clock terminals now?"_s,
                  u"Note: Ensure you have all relevant time clock information ready (e.g Clock "
                  u"ID#, Models and IP addresses etc)."_s);
        showOptions(m_optYesNoSetup);
        clearChoice(m_optYesNoSetup);
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupNext->setEnabled(false);
        break;
    default:
        drawClockSteps();
        break;
    }
}

void frmWizard::drawClockSteps() {
    // The number is read once, before this step changes anything; step 14 reads it again after
    // storing the terminal.
    const QString number = clockNumberText();
    bool found = false;
    qint32 index = -1;
    switch (m_step) {
    case 7:
        subHideSetupControls();
        showTexts(u"Please select the time clock terminal"_s + NewLine +
                      u"model being configured."_s,
                  NameNote);
        subComboFindItem(m_app.reporter, false, u"-1"_s, true, m_cmbModel, found, index);
        showAnswer(m_cmbModel, true);
        // Runs the model handler for the preselected model, as if that model had been picked.
        cmbModel_Click();
        break;
    case 8:
        subHideSetupControls();
        showTexts(u"Please enter an unique name (nickname)"_s + NewLine +
                      u"for time clock terminal # "_s + number,
                  NameNote);
        m_txtNewClockName->clear();
        showAnswer(m_txtNewClockName, true);
        break;
    case 9:
        subHideSetupControls();
        showTexts(u"What timezone will time clock #"_s + number + NewLine + u"be operating from?"_s,
                  u"Note: It is important to select the right time zone to ensure the time is "
                  u"set correctly."_s);
        // The terminal's zone starts at m_strHostTimeZone, or "0" when that is empty, so Next is
        // enabled straight away.
        subComboFindItem(m_app.reporter, false,
                         m_strHostTimeZone.isEmpty() ? u"0"_s : m_strHostTimeZone, true,
                         m_cmbSetupTimeZone, found, index);
        showAnswer(m_cmbSetupTimeZone);
        m_cmdSetupBack->setEnabled(true);
        m_cmdSetupNext->setEnabled(true);
        break;
    case 10:
        subHideSetupControls();
        showTexts(u"Please select how time clock #"_s + number + NewLine +
                  u"connects to your network."_s);
        m_txtNewClockIPaddress->clear();
        clearChoice(m_optNewClockNetworkType);
        // Only the VQ and R5-series clocks connect over a serial line.
        for (QAbstractButton* option : m_optNewClockNetworkType->buttons())
            option->setVisible(option->objectName() != u"optNewClockNetworkType(1)"_s ||
                               m_cmbModel->currentData().toInt() ==
                                   int(model::DeviceFamily::Legacy));
        m_cmdSetupNext->setEnabled(false);
        break;
    case 11:
        subHideSetupControls();
        showTexts(u"Please enter time clock #"_s + number + NewLine + u"network IP address."_s,
                  u"Note: Your time clock will need to be configured to this IP address. In "
                  u"addition, subnet mask and gateway information may also need to be "
                  u"configured (ask your network administrator)."_s,
                  u"Example: 192.168.10.25"_s);
        m_txtNewClockIPaddress->clear();
        showAnswer(m_txtNewClockIPaddress, true);
        break;
    case 12:
        break;
    case 13:
        subHideSetupControls();
        showTexts(u"Please select the serial port clock #"_s + number + NewLine +
                  u"is connected"_s);
        m_cmbModemPort->clear();
        // The list is rebuilt on every visit with row 0 selected, so a revisited step starts at
        // COMM1 again.
        for (int port = 1; port <= SerialPortRows; ++port)
            m_cmbModemPort->addItem(u"COMM%1"_s.arg(port));
        m_cmbModemPort->setCurrentIndex(0);
        showAnswer(m_cmbModemPort);
        break;
    case 14:
        // Arriving here, from step 11, 13 or 15, stores the terminal before asking about another.
        storeTerminal();
        subHideSetupControls();
        showTexts(u"Setup of time clock terminal #"_s + clockNumberText() + u" is complete!"_s +
                  NewLine + u"Would you like configure another?"_s);
        showOptions(m_optAnotherClock);
        clearChoice(m_optAnotherClock);
        m_cmdSetupNext->setEnabled(false);
        break;
    case 15:
        subHideSetupControls();
        showTexts(u"Please enter time clock #"_s + number + NewLine + u"hostname."_s,
                  u"Note: Your DNS will need to be configured (ask your network administrator)."_s,
                  u"Example: branch-clock.dyndns.example"_s);
        m_txtNewHostname->clear();
        showAnswer(m_txtNewHostname, true);
        break;
    case 16:
        subHideSetupControls();
        showTexts(u"Congratulations!"_s + NewLine + u"Kestrelink setup is now complete."_s);
        // The last page turns Next into Done and hides the back button; nextTransition answers
        // step 16 with the Done action.
        m_cmdSetupNext->setText(u"Done"_s);
        m_cmdSetupNext->setEnabled(true);
        m_cmdSetupNext->show();
        m_cmdSetupBack->hide();
        break;
    default:
        break;
    }
}

} // namespace kl::windows::wizard
