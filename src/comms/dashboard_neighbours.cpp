/*
 * Implements every dashboard port with operations that do nothing but log, once per procedure
 * name, the module and procedure asked for and what did not happen. All four ports share one
 * object, and so one record of what has been reported, kept for the object's lifetime. Operations
 * with a result answer false, which each port's contract reads as not sent, not updated or not
 * opened.
 */
#include "comms/dashboard_neighbours.h"

#include "base/error_reporter.h"

namespace kl::comms {

using namespace Qt::StringLiterals;

// The timer ticks every 200 ms, yet this logs a single line over the object's lifetime.
void NotBuiltNeighbours::tmrSystem_Timer() {
    reportOnce(u"frmComms"_s, u"tmrSystem_Timer"_s,
               u"the repeat scheduler is not built yet: the 200 ms system timer does nothing"_s);
}

void NotBuiltNeighbours::tmrFlash_Timer() {
    reportOnce(u"frmComms"_s, u"tmrFlash_Timer"_s,
               u"the repeat scheduler is not built yet: the 500 ms flash timer does nothing"_s);
}

void NotBuiltNeighbours::tmrRepeat_Timer() {
    reportOnce(u"frmComms"_s, u"tmrRepeat_Timer"_s,
               u"the repeat scheduler is not built yet: no repeat sequence runs"_s);
}

void NotBuiltNeighbours::subArmWatchDog() {
    reportOnce(u"basEmailNotification"_s, u"subArmWatchDog"_s,
               u"the clock watchdog is not built yet: it was not armed"_s);
}

// The body is not used, and only the first subject asked for reaches the log, since later calls
// are not reported again.
bool NotBuiltNeighbours::subSendEmailNotification(const QString& subject, const QString&) {
    reportOnce(u"basEmailNotification"_s, u"subSendEmailNotification"_s,
               u"the alarm mail is not built yet: \""_s + subject + u"\" was not sent"_s);
    return false;
}

void NotBuiltNeighbours::loadWorker() {
    reportOnce(u"frmExternalVBApp"_s, u"Form_Load"_s,
               u"the external database worker is not built yet: no clockings are moved"_s);
}

void NotBuiltNeighbours::subShutdownExtDataBase() {
    reportOnce(u"frmComms"_s, u"subShutdownExtDataBase"_s,
               u"the external database worker is not built yet: there is nothing to pause"_s);
}

void NotBuiltNeighbours::subKillExtDataBase() {
    reportOnce(u"frmComms"_s, u"subKillExtDataBase"_s,
               u"the external database worker is not built yet: there is nothing to stop"_s);
}

void NotBuiltNeighbours::subCheckTimeZoneUpdateDue() {
    reportOnce(u"basTimeZones"_s, u"subCheckTimeZoneUpdateDue"_s,
               u"the time-zone definitions update is not built yet: nothing was checked"_s);
}

// stopWhen is never called.
bool NotBuiltNeighbours::subAutoTimeZoneUpdate(const std::function<bool()>&) {
    reportOnce(u"basTimeZones"_s, u"subAutoTimeZoneUpdate"_s,
               u"the time-zone definitions update is not built yet: nothing was updated"_s);
    return false;
}

bool NotBuiltNeighbours::subFormStartMaintenance(app::clsSelection&) {
    reportOnce(u"basThisApp"_s, u"subFormStartMaintenance"_s,
               u"the settings windows are not built yet: the settings hub was not opened"_s);
    return false;
}

bool NotBuiltNeighbours::subFormStartWizard(app::clsSelection&) {
    reportOnce(u"basThisApp"_s, u"subFormStartWizard"_s,
               u"the setup wizard is not built yet: it was not opened"_s);
    return false;
}

// A timer would otherwise fill the log with the same line several times a second.
void NotBuiltNeighbours::reportOnce(const QString& module, const QString& procedure,
                                    const QString& what) {
    // Keyed on the procedure name only; each operation here passes a different one, so no two
    // share a report.
    if (m_reported.contains(procedure))
        return;
    m_reported.insert(procedure);
    // The procedure is logged with "()" appended, for example "tmrFlash_Timer()".
    m_reporter.subReportError(false, module, procedure + u"()"_s, QString(), 0, what);
}

} // namespace kl::comms
