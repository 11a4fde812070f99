// The dashboard window's view of the dashboard's state: its lists, buttons and progress, the
// schedule's frames, the message log and the external database's status.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include "comms/comms_engine.h"
#include "comms/dashboard.h"
#include "comms/status_indicators.h"
#include "scheduler/repeat_schedule.h"
#include "state/app_context.h"
#include "windows/colours.h"
#include "windows/frmComms.h"
#include "windows/frmInvisible.h"

namespace kl::windows {

namespace {

using namespace Qt::StringLiterals;

// A progress bar counts in whole steps; the dashboard's bar can stand half way (0.5 of 1).
constexpr int BarStepsPerUnit = 2;
// How long Start takes no click after it came back over STOP: long enough for a click aimed at
// STOP as the run ended by itself, late as a hand may be.
constexpr std::chrono::milliseconds StartRestAfterRun{3000};

} // namespace

// Raises the shutdown frame above the sibling widgets that share its parent, so it covers whatever
// was shown there.
void frmComms::showExtDbShutdownFrame() {
    m_frmExtDataBAseShutdown->show();
    m_frmExtDataBAseShutdown->raise();
}

// The two status texts are copied as the link record holds them, and the pending count is shown as
// a plain decimal number.
void frmComms::showExtDbCounters() {
    const model::ExtDbSettingsRecord& link = m_app.ExtDbSettings;
    m_lblClockers->setText(link.GetClockersStatus);
    m_lblClockings->setText(link.LoadClockingsStatus);
    m_lblPendingRecords->setText(QString::number(link.PendingRecordCount));
}

void frmComms::showLists() {
    // The list and combo box emit their change signals while they are cleared, filled and given a
    // current row. m_filling must stay set until the last setCurrentIndex below, and be cleared
    // only after it.
    m_filling = true;
    m_lstCommand->clear();
    for (const comms::CommandListEntry& entry : m_dashboard.commandEntries()) {
        auto* item = new QListWidgetItem(entry.Name, m_lstCommand);
        // Each item keeps its command's code under Qt::UserRole, so a chosen row leads back to the
        // code and not only to the displayed name.
        item->setData(Qt::UserRole, entry.Code);
    }
    m_lstCommand->setCurrentRow(int(m_dashboard.highlightedCommand()));
    m_cmbWhatClocks->clear();
    // Row 0 is always "All clocks" and carries no data. Each clock after it carries its
    // ClockIndex, so a clock's row is its position in clockEntries plus one; the first clock is
    // row 1.
    m_cmbWhatClocks->addItem(u"All clocks"_s);
    for (const comms::ClockListEntry& clock : m_dashboard.clockEntries())
        m_cmbWhatClocks->addItem(clock.Caption, clock.ClockIndex);
    // Every refill puts the selector back on All clocks, whatever was chosen before.
    m_cmbWhatClocks->setCurrentIndex(0);
    m_filling = false;

    m_commandViews->setCurrentWidget(m_dashboard.repeatView() ? m_frameRepeatCommands
                                                              : m_frameManualCommands);
    const comms::RepeatFrames& frames = m_dashboard.repeatFrames();
    m_frameContinuous->setVisible(frames.Continuous);
    m_framePeriodic->setVisible(frames.Periodic);
    m_frameDaily->setVisible(frames.Daily);
    // The three frames are reset to the plain content colour here. showRepeatSchedule paints them
    // with the Run or Warning colour when the schedule's view next changes.
    const frmInvisible& style = frmInvisible::get();
    for (QWidget* frame : {m_frameContinuous, m_framePeriodic, m_frameDaily})
        setBackColour(frame, style.lblFormContenceColour.back);
    showExtDbLabels();
}

void frmComms::attachRepeatSchedule(const scheduler::RepeatSchedule& schedule) {
    // The lambda holds the schedule by reference and calls view() afresh on each change. The
    // connection ends when the schedule, as its sender, is destroyed, or when this window is.
    connect(&schedule, &scheduler::RepeatSchedule::viewChanged, this,
            [this, &schedule] { showRepeatSchedule(schedule.view()); });
}

void frmComms::showRepeatSchedule(const scheduler::RepeatScheduleView& view) {
    const frmInvisible& style = frmInvisible::get();
    // Run and Warning get their own colours. Normal, and any value the switch does not name, fall
    // through to the content colour.
    const auto colourOf = [&style](scheduler::FrameColour colour) {
        switch (colour) {
        case scheduler::FrameColour::Run:
            return style.cmdTabButton.back;
        case scheduler::FrameColour::Warning:
            return style.lblWarnColour.back;
        case scheduler::FrameColour::Normal:
            break;
        }
        return style.lblFormContenceColour.back;
    };
    m_txtContinuousTime->setText(view.continuousTime);
    m_txtPeriodicTime->setText(view.periodicTime);
    m_txtDailyEventTime->setText(view.dailyTime);
    setBackColour(m_frameContinuous, colourOf(view.continuousFrame));
    setBackColour(m_framePeriodic, colourOf(view.periodicFrame));
    setBackColour(m_frameDaily, colourOf(view.dailyFrame));
}

// The status frame is shown while an integration mode is chosen, enabled or not.
void frmComms::showExtDbLabels() {
    // An empty caption hides the whole status frame, labels included.
    const QString& caption = m_dashboard.extDbStatusCaption();
    m_frameExtDBStatus->setTitle(caption);
    m_frameExtDBStatus->setVisible(!caption.isEmpty());
    const QString& mode = m_app.ExtDbSettings.ConnectionType;
    // Push is recognised only by this exact connection type, ignoring case; pull is any other mode
    // that blnIsCloudIntegrationMode accepts. For example, in push mode the labels read "Trigger
    // Events:" and "Transactions:". In pull mode the first reads "Last Event:", and the clockers
    // title, the clockings and both pending labels are hidden. Any other mode shows "User Groups:"
    // with everything visible.
    const bool push = mode.compare(u"Tempovant Cloud (Push)"_s, Qt::CaseInsensitive) == 0;
    const bool pull = comms::blnIsCloudIntegrationMode(mode) && !push;
    m_lblExternalDBaseStatus->setText(push   ? u"Trigger Events:"_s
                                      : pull ? u"Last Event:"_s
                                             : u"User Groups:"_s);
    m_lblClockersTitle->setText(push ? u"Transactions:"_s : u"User Clockings:"_s);
    m_lblPendingTitle->setText(u"Pending Records:"_s);
    for (QLabel* label : {m_lblClockersTitle, m_lblPendingRecords, m_lblPendingTitle})
        label->setVisible(!pull);
    m_lblClockings->setVisible(!pull);
}

void frmComms::showButtons() {
    const comms::DashboardButtons& b = m_dashboard.buttons();
    m_cmdMaintenance->setVisible(b.SettingsExitVisible);
    m_cmdCloseSettings->setVisible(b.SettingsExitVisible);
    m_cmdMaintenance->setEnabled(b.SettingsExitEnabled);
    m_cmdCloseSettings->setEnabled(b.SettingsExitEnabled);
    m_cmdDoDailyRepeat->setEnabled(b.DoItNowEnabled);
    m_cmdDoPeriodicRepeat->setEnabled(b.DoItNowEnabled);
    // The rest starts only when Start goes from hidden to visible; a Start that is already visible
    // leaves a running rest alone. The isHidden test must come before setVisible below, or the
    // change could not be seen.
    if (b.StartVisible && m_cmdStart->isHidden())
        m_startRests.setRemainingTime(StartRestAfterRun);
    m_cmdStart->setVisible(b.StartVisible);
    m_cmdStart->setEnabled(b.StartEnabled);
    m_butStop->setVisible(b.StopVisible);
    m_butStop->setEnabled(b.StopEnabled);
}

void frmComms::showProgress() {
    const comms::ProgressDisplay& display = m_engine.progress().display();
    m_lblProgress->setText(display.Label);
    m_lblProgress->setToolTip(display.Label);
    m_frameProgress->setVisible(display.FrameVisible);
    m_barProgress->setVisible(display.BarVisible);
    // Range and value are both doubled. For example, BarMaximum 3 with BarValue 1.5 gives a range
    // of 0 to 6 and a value of 3, so a half unit shows as one whole step. int() drops whatever is
    // left below a step.
    m_barProgress->setRange(0, display.BarMaximum * BarStepsPerUnit);
    m_barProgress->setValue(int(display.BarValue * BarStepsPerUnit));
}

void frmComms::markPending(QGroupBox* frame, QLineEdit* text) {
    // Paints the frame in the warning colour and replaces its time with "Pending". Both Do It Now
    // buttons end up visible whatever their state before. The next showRepeatSchedule overwrites
    // the text and the colour.
    m_cmdDoDailyRepeat->hide();
    m_cmdDoPeriodicRepeat->hide();
    setBackColour(frame, frmInvisible::get().lblWarnColour.back);
    text->setText(u"Pending"_s);
    m_cmdDoDailyRepeat->show();
    m_cmdDoPeriodicRepeat->show();
}

void frmComms::refreshMessageLog() {
    // Replaces the whole text with the log's current contents rather than appending to it.
    m_txtCurrentProgressInfo->setPlainText(m_app.messageLog.text());
}

} // namespace kl::windows
