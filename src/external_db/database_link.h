#pragma once

#include <memory>

#include <QString>

#include <QDateTime>

#include "external_db/cloud_push.h"
#include "external_db/integration_mode.h"
#include "platform/db/odbc_connection.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

class WorkerLogs;

// How long the cloud service's "yes" to the tenant check holds: the machines check the link
// every few ticks, and the service must not be asked at that rate.
constexpr qint64 TenantCheckSeconds = 300;

// The worker's one link to its external target: the ODBC connection of the PeopleSoft and
// desktop database modes, opened from the settings of the mode, and the kind of database
// engine found behind it.
class DatabaseLink {
public:
    DatabaseLink(state::AppContext& app, WorkerLogs& logs,
                 platform::http::HttpTimeouts timeouts = {});

    // True when the link of the current mode is usable, opening it when needed: always in
    // the cloud client modes; in the ODBC modes once the connection is open (an open one is
    // kept without a new open or log line); in the cloud push mode once the service knew the
    // tenant, which is asked again after TenantCheckSeconds or a closed link; never in
    // "-NOT USED-". `lastError` says why it failed.
    bool blnConnectionOpen();
    // Closes and drops the connection, and forgets the tenant check.
    void subCloseODBC();
    // Probes the engine on the open connection and sets databaseType(): a query that only
    // MS Access accepts; a syntax error means MS SQL Server, anything else MS Access.
    void subCheckDBName();

    const QString& databaseType() const { return m_databaseType; }
    const QString& lastError() const { return m_lastError; }
    // The open connection; null while closed.
    platform::db::OdbcConnection* connection() { return m_connection.get(); }

    // The connection text of the ODBC modes, from the settings.
    QString connectionText(IntegrationMode mode) const;
    CloudPushApi& cloudPush() { return m_cloudPush; }

private:
    void logOpening(IntegrationMode mode);
    bool checkTenant();

    state::AppContext& m_app;
    WorkerLogs& m_logs;
    std::unique_ptr<platform::db::OdbcConnection> m_connection;
    QString m_databaseType;
    QString m_lastError;
    CloudPushApi m_cloudPush;
    // When the service last knew the tenant; null while it is to be asked.
    QDateTime m_tenantKnownAt;
};

} // namespace kl::external_db
