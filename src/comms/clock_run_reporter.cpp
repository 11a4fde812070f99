/*
 * Sends one clock's reports to their outputs. Progress lines go to the progress display, audit
 * lines to the general logs folder, and a download's advance to the dashboard bar. Result,
 * run-log, notice and not-carried-out lines reach the result files only in unattended mode, and
 * the clock index given at construction names the clock in them.
 */
#include "comms/clock_run_reporter.h"

#include "comms/dashboard_progress.h"
#include "comms/link_program_views.h"
#include "legacy/link/link_services.h"
#include "legacy/link/result_lines.h"
#include "state/app_context.h"

namespace kl::comms {

void ClockRunReporter::progress(const QString& line) {
    state::subShowProgressInfo(m_app, line, false);
}

void ClockRunReporter::auditLine(const QString& line) {
    m_app.log.subWriteLog(base::GeneralLogsFolder, base::AuditPrefix, line);
}

void ClockRunReporter::resultLine(const QString& message) {
    if (unattended())
        legacy::link::writeClockResultLine(linkClockTable(m_app), m_resultFiles, m_clockIndex,
                                           message);
}

void ClockRunReporter::runLogLine(const QString& line) {
    if (unattended())
        m_resultFiles.subWriteRunLogLine(line);
}

void ClockRunReporter::noticeLine(const QString& line) {
    if (unattended())
        m_resultFiles.writeNoticeLine(line);
}

void ClockRunReporter::notCarriedOutLine(const QString& command, const QString& reason,
                                         bool answered) {
    if (unattended())
        legacy::link::writeNotCarriedOutReason(linkClockTable(m_app), m_resultFiles, m_clockIndex,
                                               command, reason, answered);
}

// The flag is read on every call, so a change of mode mid-run governs the next line written.
bool ClockRunReporter::unattended() const {
    return m_app.flags.UnattendedMode;
}

void ClockRunReporter::downloadAdvanced(qint64 served, qint64 claimed) {
    m_bar.subShowDownloadProgress(served, claimed);
}

} // namespace kl::comms
