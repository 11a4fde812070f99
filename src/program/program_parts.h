#pragma once

#include <functional>

#include "comms/comms_wiring.h"
#include "comms/dashboard.h"
#include "external_db/external_db_worker.h"
#include "scheduler/alarm_mailer.h"
#include "scheduler/alarm_notification.h"
#include "scheduler/alarm_scheduler_port.h"
#include "scheduler/engine_repeat_run.h"
#include "scheduler/repeat_schedule.h"
#include "scheduler/repeat_sequence_runner.h"
#include "timezone_update/time_zone_update.h"

namespace kl::state {
struct AppContext;
}

namespace kl::program {

// Picks the windows the dashboard may open, given the comms stand-in that reports them as
// not built: a run without windows hands that stand-in back.
using WindowsPortChoice =
    std::function<comms::DashboardWindowsPort&(comms::DashboardWindowsPort& notBuilt)>;

// The program's working parts, wired to one another the same way whether it runs with its
// windows or from the command line without them.
struct ProgramParts {
    ProgramParts(state::AppContext& app, const WindowsPortChoice& chooseWindows);
    ProgramParts(const ProgramParts&) = delete;
    ProgramParts& operator=(const ProgramParts&) = delete;

    comms::CommsWiring comms;
    timezone_update::TimeZoneUpdate timeZoneUpdate;
    external_db::ExternalDbWorker externalDbWorker;
    scheduler::AlarmMailer alarmMailer;
    scheduler::AlarmNotification alarm;
    scheduler::EngineRepeatRun repeatRun;
    scheduler::RepeatSequenceRunner repeatSequences;
    scheduler::RepeatSchedule repeatSchedule;
    scheduler::AlarmSchedulerPort scheduler;
    comms::Dashboard dashboard;
};

} // namespace kl::program
