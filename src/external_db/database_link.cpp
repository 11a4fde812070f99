/*
 * Keeps the worker's one link to its external target. blnConnectionOpen reads the integration mode
 * from the settings on each call. The cloud client modes are answered at once, and cloud push uses
 * a cached tenant check. The ODBC modes open a connection from connectionText, log it through
 * logOpening, and in the desktop database modes probe the engine with subCheckDBName. The
 * connection and the tenant time are the shared state; subCloseODBC clears both, so the next call
 * opens again and asks again.
 */
#include "external_db/database_link.h"

#include "external_db/sql_text.h"
#include "external_db/worker_logs.h"
#include "platform/clock.h"
#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

DatabaseLink::DatabaseLink(state::AppContext& app, WorkerLogs& logs,
                           platform::http::HttpTimeouts timeouts)
    : m_app(app), m_logs(logs), m_databaseType(AccessDatabase), m_cloudPush(app, timeouts) {}

// In developer mode the stored text is used as it stands. Otherwise PeopleSoft takes the TNS name
// and every other mode the DSN, and each value goes through odbcConnectionValue before being
// joined into DSN=…;UID=…;PWD=…;.
QString DatabaseLink::connectionText(IntegrationMode mode) const {
    const model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
    if (s.DevMode)
        return s.ODBC_DEVELOPER_CONNECTION_STRING;
    const QString& source = mode == IntegrationMode::PeopleSoft ? s.ODBC_TNS : s.ODBC_DSN;
    using platform::db::odbcConnectionValue;
    return u"DSN="_s + odbcConnectionValue(source) + u";UID="_s +
           odbcConnectionValue(s.ODBC_USER_ID) + u";PWD="_s +
           odbcConnectionValue(s.ODBC_USER_PASSWORD) + u";"_s;
}

bool DatabaseLink::blnConnectionOpen() {
    // Cleared first, so a call that succeeds leaves it empty and a failure shows only this call's
    // reason.
    m_lastError.clear();
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    if (isCloudClientMode(mode))
        return true;
    if (mode == IntegrationMode::CloudPush)
        return checkTenant();
    if (mode != IntegrationMode::PeopleSoft && !isDesktopDatabaseMode(mode)) {
        m_lastError = u"No database is used in the integration mode \""_s +
                      m_app.ExtDbSettings.ConnectionType + u"\""_s;
        return false;
    }
    if (m_connection && m_connection->isOpen())
        return true;
    m_connection = std::make_unique<platform::db::OdbcConnection>();
    logOpening(mode);
    platform::db::DbError error;
    if (!m_connection->open(connectionText(mode), error)) {
        m_lastError = error.text;
        // A connection that failed to open is dropped, so the next call builds a new one rather
        // than testing this one again.
        m_connection.reset();
        return false;
    }
    if (isDesktopDatabaseMode(mode))
        subCheckDBName();
    return true;
}

// The line names the data source, or shows the developer's connection text with its
// password masked whatever the key's letter case.
void DatabaseLink::logOpening(IntegrationMode mode) {
    const model::ExtDbSettingsRecord& s = m_app.ExtDbSettings;
    QString shown;
    if (s.DevMode)
        shown = platform::db::connectionTextForLog(s.ODBC_DEVELOPER_CONNECTION_STRING);
    else
        shown = mode == IntegrationMode::PeopleSoft ? s.ODBC_TNS : s.ODBC_DSN;
    m_logs.loadClockingsAudit(u"Open ODBC connection: "_s + shown);
}

bool DatabaseLink::checkTenant() {
    const QDateTime now = platform::Clock::now();
    // The cached yes lasts TenantCheckSeconds. The second test catches a clock set back: known at
    // 12:10 and now 12:05 gives secsTo of -300, which is under 300, but the known time is later
    // than now, so the service is asked again.
    if (m_tenantKnownAt.isValid() && m_tenantKnownAt.secsTo(now) < TenantCheckSeconds &&
        m_tenantKnownAt <= now)
        return true;
    // Forgotten before asking, so a failed check never leaves an older yes in place.
    m_tenantKnownAt = QDateTime();
    if (!m_cloudPush.checkTenant(m_lastError))
        return false;
    m_tenantKnownAt = now;
    return true;
}

void DatabaseLink::subCloseODBC() {
    m_connection.reset();
    m_tenantKnownAt = QDateTime();
}

void DatabaseLink::subCheckDBName() {
    // Reset first, so with no connection, a successful probe or any error but a syntax error, the
    // type stays Access.
    m_databaseType = AccessDatabase;
    if (!m_connection)
        return;
    // The one-argument ISNULL is MS Access's; other engines refuse it as bad SQL.
    QList<platform::db::DbRow> rows;
    platform::db::DbError error;
    if (!m_connection->select(u"Select strSystemVar,strSystemValue from tblSystemVars where "
                              u"ISNULL(strSystemVar) and strSystemVar='CompanyName'"_s,
                              {}, rows, error, 0) &&
        error.kind == platform::db::DbErrorKind::SyntaxError)
        m_databaseType = SqlServerDatabase;
}

} // namespace kl::external_db
