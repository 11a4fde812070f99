// The runs the dashboard starts from its window and its schedule, and the buttons they show
// and hide while they go.
#include "base/dashboard_message_box.h"
#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "model/command_code.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "state/app_context.h"

namespace kl::comms {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

// A tick that comes while a run waits leaves the due sequence for a later tick: its starts
// would run inside the waiting command, and its clear of STOP would undo a STOP the user just
// pressed. The sequence is on the stack as a run until its last command is done.
void Dashboard::tmrRepeat_Timer() {
    CommsEngine& engine = m_comms.engine();
    if (engine.startRefused())
        return;
    const CommsEngine::RunOnStack onStack(engine);
    m_ports.scheduler.tmrRepeat_Timer();
}

// Start and the double-click from inside a waiting run are refused before they touch anything:
// neither the buttons the run disabled nor STOP.
void Dashboard::cmdStart_Click() {
    if (m_comms.engine().startRefused())
        return;
    subDisableMainButtons();
    if (!m_app.settings.RepeatEnabled && !runHighlightedCommand(false))
        return;
    subEnableMainButtons();
}

void Dashboard::lstCommand_DblClick() {
    if (m_comms.engine().startRefused())
        return;
    subDisableMainButtons();
    if (!runHighlightedCommand(true))
        return;
    subEnableMainButtons();
}

// Start stays hidden while the highlighted command runs, and comes back disabled when
// `disableStartInRepeatMode` is set and the schedule is on by then. False when the run
// unloaded the dashboard, which then shows nothing more.
bool Dashboard::runHighlightedCommand(bool disableStartInRepeatMode) {
    showStopButton(true);
    m_app.flags.StopRequested = false;
    {
        const CommsEngine::RunOnStack onStack(m_comms.engine());
        startOrRefuse(m_highlighted >= 0 ? m_commands[m_highlighted].Code : model::Command::Poll);
    }
    if (m_unloading)
        return false;
    DashboardButtons buttons = m_buttons;
    buttons.StartVisible = true;
    if (disableStartInRepeatMode && m_app.settings.RepeatEnabled)
        buttons.StartEnabled = false;
    setButtons(buttons);
    return true;
}

// The run returns only when it has ended; without a highlighted command the engine refuses
// it with its own box.
void Dashboard::startOrRefuse(model::CommandCode command) {
    if (m_highlighted >= 0 && command == model::Command::DownloadWithClear &&
        m_app.settings.ExportPathProblem) {
        refuseClockingsDownload();
        return;
    }
    m_comms.engine().subStartComms(command);
}

// Clockings leave the clocks only once they are safe: with an export folder missing, the
// download that clears them is not started at all.
void Dashboard::refuseClockingsDownload() {
    const QString text = downloadAbortedText();
    audit(text);
    state::subShowProgressInfo(m_app, text, false);
    const QStringList box = {
        u"Time clock records are unable to be downloaded because of the following:"_s,
        QString(),
        u"- "_s + m_app.ExportPathWarningText,
        QString(),
        u"To resolve the problem please check Application Export Directories and try again."_s,
        u"Note: All clocking records will remain saved in the time clock(s) until the problem "
        u"is resolved."_s,
    };
    base::MsgBox(m_app.flags, box.join(u"\r\n"_s), Style::OkOnly | Style::Exclamation,
                 u"Clockings Protection Alarm!"_s);
}

void Dashboard::subDoDailyRepeatNow() {
    emit dailyRepeatPending();
    for (int slot = 0; slot < model::RepeatSlotCount; ++slot) {
        if (m_app.settings.RepeatProfileEnabled[size_t(slot)]) {
            m_app.settings.RepeatProfileState[size_t(slot)] = 1;
            break;
        }
    }
}

void Dashboard::cmdDoPeriodicRepeat_Click() {
    emit periodicRepeatPending();
    m_app.repeat.PeriodicLastStart = platform::Clock::now();
    m_app.repeat.PeriodicDue = true;
}

void Dashboard::subDisableMainButtons() {
    DashboardButtons buttons = m_buttons;
    buttons.SettingsExitEnabled = false;
    buttons.DoItNowEnabled = false;
    setButtons(buttons);
}

void Dashboard::subEnableMainButtons() {
    DashboardButtons buttons = m_buttons;
    buttons.SettingsExitEnabled = true;
    buttons.DoItNowEnabled = true;
    setButtons(buttons);
}

void Dashboard::subResetStopButton() {
    DashboardButtons buttons = m_buttons;
    buttons.StopEnabled = true;
    buttons.StopVisible = false;
    buttons.DoItNowEnabled = true;
    setButtons(buttons);
}

// A periodic sequence hides STOP at its end; the next run shows it again.
void Dashboard::showStopButton(bool shown) {
    DashboardButtons buttons = m_buttons;
    buttons.StartVisible = !shown;
    if (shown) {
        buttons.StopVisible = true;
        buttons.StopEnabled = true;
    }
    setButtons(buttons);
}

void Dashboard::setFlashTimerRunning(bool running) {
    if (running && !m_unloading)
        m_tmrFlash.start();
    else
        m_tmrFlash.stop();
}

} // namespace kl::comms
