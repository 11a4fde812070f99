#pragma once

#include <memory>

#include <QString>

#include "external_db/integration_mode.h"
#include "platform/db/odbc_connection.h"

namespace kl::app {
struct AppContext;
}

namespace kl::extdb {

class WorkerLogs;

// The worker's one link to its external target: the ODBC connection of the PeopleSoft and
// desktop database modes, opened from the settings of the mode, and the kind of database
// engine found behind it.
class DatabaseLink {
public:
    DatabaseLink(app::AppContext& app, WorkerLogs& logs);

    // True when the link of the current mode is usable, opening it when needed: always in
    // the cloud client modes; in the ODBC modes once the connection is open (an open one is
    // kept without a new open or log line); never in "-NOT USED-" nor in the cloud push mode,
    // whose tenant check is not part of this build (said once in the error log).
    // `lastError` says why it failed.
    bool blnConnectionOpen();
    // Closes and drops the connection; nothing when there is none.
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

private:
    void logOpening(IntegrationMode mode);

    app::AppContext& m_app;
    WorkerLogs& m_logs;
    std::unique_ptr<platform::db::OdbcConnection> m_connection;
    QString m_databaseType;
    QString m_lastError;
    bool m_pushReported = false;
};

} // namespace kl::extdb
