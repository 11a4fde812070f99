/*
 * Routes the worker's log lines to four log-name prefixes in the external database logs folder.
 * Each is gated by one of two settings flags, read from the shared settings at every call, so a
 * change takes effect on the next line. Error reports go through the application's reporter with
 * no gate.
 */
#include "external_db/worker_logs.h"

#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

// The audit lines of both procedures share this flag.
bool WorkerLogs::auditEnabled() const {
    return m_app.ExtDbSettings.DBAppLogEnabled;
}

bool WorkerLogs::transEnabled() const {
    return m_app.ExtDbSettings.LogDataBaseTransactions;
}

void WorkerLogs::loadClockingsAudit(const QString& text) {
    if (auditEnabled())
        m_app.log.subWriteLog(base::ExternalDbLogsFolder, u"LoadClockingsAudit_"_s, text);
}

void WorkerLogs::loadClockingsTrans(const QString& text) {
    if (transEnabled())
        m_app.log.subWriteLog(base::ExternalDbLogsFolder, u"LoadClockingsTransLog_"_s, text);
}

void WorkerLogs::getClockersAudit(const QString& text) {
    if (auditEnabled())
        m_app.log.subWriteLog(base::ExternalDbLogsFolder, u"GetClockersAudit_"_s, text);
}

void WorkerLogs::getClockersTrans(const QString& text) {
    if (transEnabled())
        m_app.log.subWriteLog(base::ExternalDbLogsFolder, u"GetClockersTransLog_"_s, text);
}

void WorkerLogs::reportError(const QString& procedure, const QString& description) {
    m_app.reporter.subReportError(false, u"frmExternalVBApp"_s, procedure, QString(), 0,
                                  description);
}

} // namespace kl::external_db
