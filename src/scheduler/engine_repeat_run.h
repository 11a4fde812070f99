#pragma once

#include "scheduler/repeat_run_port.h"

namespace kl::comms {
class CommsWiring;
class Dashboard;
} // namespace kl::comms

namespace kl::scheduler {

// The repeat sequences on the program's comms engine and dashboard. The dashboard is made
// after the schedule it drives, so it is attached once it exists; its timers start no run
// before that.
class EngineRepeatRun final : public RepeatRunPort {
public:
    explicit EngineRepeatRun(comms::CommsWiring& comms) : m_comms(comms) {}

    void attach(comms::Dashboard& dashboard) { m_dashboard = &dashboard; }

    model::CommandOutcome subStartRepeatComms(qint16 clockIndex,
                                              model::CommandCode command) override;
    void subNewStartCommsToClkOnList(qint16 clockIndex, model::CommandCode command,
                                     qint32 employeeIndex) override;
    bool allClocksChosen() const override;
    void subUpdateProgress(const QString& caption, qint32 clockIndex, qint32 number,
                           qint32 total) override;
    void subDisableMainButtons() override;
    void subEnableMainButtons() override;
    void subResetStopButton() override;
    void showStopButton(bool shown) override;
    void setFlashTimerRunning(bool running) override;

private:
    comms::CommsWiring& m_comms;
    comms::Dashboard* m_dashboard = nullptr;
};

} // namespace kl::scheduler
