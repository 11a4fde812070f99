/*
 * Builds the program's parts in member declaration order, each given references to parts declared
 * before it, so the order of the struct's members must be kept.
 */
#include "program/program_parts.h"

#include "state/app_context.h"

namespace kl::program {

ProgramParts::ProgramParts(state::AppContext& app, const WindowsPortChoice& chooseWindows)
    : comms(app, comms::readTransportOptions(app)), timeZoneUpdate(app), externalDbWorker(app),
      alarmMailer(app), alarm(app, alarmMailer, comms.runFiles()), repeatRun(comms),
      repeatSequences(app, repeatRun, alarm),
      repeatSchedule(app, repeatSequences, timeZoneUpdate, alarm),
      scheduler(app, alarm, repeatSchedule),
      dashboard(app, comms,
                {scheduler, externalDbWorker, timeZoneUpdate,
                 chooseWindows(comms.neighbours().windows)}) {
    // repeatRun is built before the dashboard, so it learns of it only here.
    repeatRun.attach(dashboard);
}

} // namespace kl::program
