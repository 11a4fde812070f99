#pragma once

#include <QString>

#include "model/command_code.h"
#include "model/command_outcome.h"

namespace kl::scheduler {

using model::CommandCode;

// What a repeat sequence asks of the comms engine and the dashboard: one command on one
// clock, the progress frame, the buttons and the flash timer. The program runs it on the real
// engine; tests record every call.
class RepeatRunPort {
public:
    virtual ~RepeatRunPort() = default;

    // Runs `command` on the clock at `clockIndex` and returns what it came to; a disabled
    // clock is skipped.
    virtual model::CommandOutcome subStartRepeatComms(qint16 clockIndex,
                                                      model::CommandCode command) = 0;
    // The single-command entry of the biometric follow-ups; does nothing while STOP is set.
    virtual void subNewStartCommsToClkOnList(qint16 clockIndex, model::CommandCode command,
                                             qint32 employeeIndex) = 0;

    // True when the dashboard's clock selector shows all clocks.
    virtual bool allClocksChosen() const = 0;
    virtual void subUpdateProgress(const QString& caption, qint32 clockIndex, qint32 number,
                                   qint32 total) = 0;

    virtual void subDisableMainButtons() = 0;
    virtual void subEnableMainButtons() = 0;
    virtual void subResetStopButton() = 0;
    // Uncovers STOP for the run (Start, which lies over it, is hidden), or covers it again.
    virtual void showStopButton(bool shown) = 0;
    // Starts or stops the dashboard's 500 ms flash timer.
    virtual void setFlashTimerRunning(bool running) = 0;
};

} // namespace kl::scheduler
