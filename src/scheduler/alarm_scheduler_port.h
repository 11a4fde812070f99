#pragma once

#include "comms/dashboard_neighbours.h"

namespace kl::state {
struct AppContext;
}

namespace kl::scheduler {

class AlarmNotification;
class RepeatSchedule;

// The dashboard's repeat-scheduler port: the schedule's ticks, the alarm mail and the
// watchdog.
class AlarmSchedulerPort final : public comms::RepeatSchedulerPort {
public:
    AlarmSchedulerPort(state::AppContext& app, AlarmNotification& alarm, RepeatSchedule& schedule)
        : m_app(app), m_alarm(alarm), m_schedule(schedule) {}

    void tmrSystem_Timer() override;
    void tmrFlash_Timer() override;
    void tmrRepeat_Timer() override;
    void subArmWatchDog() override;
    // Holds `subject` and `body` as the alarm's texts and sends them.
    bool subSendEmailNotification(const QString& subject, const QString& body) override;

private:
    state::AppContext& m_app;
    AlarmNotification& m_alarm;
    RepeatSchedule& m_schedule;
};

} // namespace kl::scheduler
