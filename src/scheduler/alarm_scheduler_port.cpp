/*
 * Passes the dashboard's scheduler calls on to the repeat schedule and the alarm notification,
 * adding nothing of its own except where the alarm mail is sent.
 */
#include "scheduler/alarm_scheduler_port.h"

#include "scheduler/alarm_notification.h"
#include "scheduler/repeat_schedule.h"
#include "state/app_context.h"

namespace kl::scheduler {

void AlarmSchedulerPort::tmrSystem_Timer() {
    m_schedule.tmrSystem_Timer();
}

void AlarmSchedulerPort::tmrFlash_Timer() {
    m_schedule.tmrFlash_Timer();
}

void AlarmSchedulerPort::tmrRepeat_Timer() {
    m_schedule.tmrRepeat_Timer();
}

void AlarmSchedulerPort::subArmWatchDog() {
    m_alarm.subArmWatchDog();
}

bool AlarmSchedulerPort::subSendEmailNotification(const QString& subject, const QString& body) {
    // The texts must be stored first, because subSendEmailNotification reads AlarmSubject and
    // AlarmBody from the alarm state; they stay there after the send.
    m_app.alarm.AlarmSubject = subject;
    m_app.alarm.AlarmBody = body;
    return m_alarm.subSendEmailNotification();
}

} // namespace kl::scheduler
