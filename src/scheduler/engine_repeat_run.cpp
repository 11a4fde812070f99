/*
 * Implements RepeatRunPort by passing the comms calls to the comms engine and the button and timer
 * calls to the dashboard. The dashboard calls do nothing until attach() has been given one.
 */
#include "scheduler/engine_repeat_run.h"

#include "comms/comms_wiring.h"
#include "comms/dashboard.h"

namespace kl::scheduler {

model::CommandOutcome EngineRepeatRun::subStartRepeatComms(qint16 clockIndex,
                                                           model::CommandCode command) {
    // The engine's outcome is passed back as it is.
    return m_comms.engine().subStartRepeatComms(clockIndex, command);
}

void EngineRepeatRun::subNewStartCommsToClkOnList(qint16 clockIndex, model::CommandCode command,
                                                  qint32 employeeIndex) {
    m_comms.engine().subNewStartCommsToClkOnList(clockIndex, command, employeeIndex);
}

bool EngineRepeatRun::allClocksChosen() const {
    // The answer is whatever the engine's current clock selection reports.
    return m_comms.engine().selection().allClocks();
}

void EngineRepeatRun::subUpdateProgress(const QString& caption, qint32 clockIndex, qint32 number,
                                        qint32 total) {
    m_comms.engine().progress().subUpdateProgress(caption, clockIndex, number, total);
}

void EngineRepeatRun::subDisableMainButtons() {
    // Null until attach(); every dashboard call below checks it the same way and otherwise does
    // nothing.
    if (m_dashboard)
        m_dashboard->subDisableMainButtons();
}

void EngineRepeatRun::subEnableMainButtons() {
    if (m_dashboard)
        m_dashboard->subEnableMainButtons();
}

void EngineRepeatRun::subResetStopButton() {
    if (m_dashboard)
        m_dashboard->subResetStopButton();
}

void EngineRepeatRun::showStopButton(bool shown) {
    if (m_dashboard)
        m_dashboard->showStopButton(shown);
}

void EngineRepeatRun::setFlashTimerRunning(bool running) {
    if (m_dashboard)
        m_dashboard->setFlashTimerRunning(running);
}

} // namespace kl::scheduler
