#pragma once

#include "comms/dashboard_neighbours.h"

namespace kl::app {
struct AppContext;
}

namespace kl::scheduler {

class AlarmNotification;

// The dashboard's repeat-scheduler port with the alarm mail and the watchdog in place; the
// three schedule ticks still go to `ticks`, the stand-in of the schedule's sequences.
class AlarmSchedulerPort final : public comms::RepeatSchedulerPort {
public:
    AlarmSchedulerPort(app::AppContext& app, AlarmNotification& alarm,
                       comms::RepeatSchedulerPort& ticks)
        : m_app(app), m_alarm(alarm), m_ticks(ticks) {}

    void tmrSystem_Timer() override;
    void tmrFlash_Timer() override;
    void tmrRepeat_Timer() override;
    void subArmWatchDog() override;
    // Holds `subject` and `body` as the alarm's texts and sends them.
    bool subSendEmailNotification(const QString& subject, const QString& body) override;

private:
    app::AppContext& m_app;
    AlarmNotification& m_alarm;
    comms::RepeatSchedulerPort& m_ticks;
};

} // namespace kl::scheduler
