#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

// The worker's four logs in "External DataBase Logs". The audit lines are written only while
// DBAppLogEnabled is set, the transaction lines only while LogDataBaseTransactions is set;
// the log writer itself adds the AuditLogEnabled gate and masks secrets.
class WorkerLogs {
public:
    explicit WorkerLogs(state::AppContext& app) : m_app(app) {}

    void loadClockingsAudit(const QString& text);
    void loadClockingsTrans(const QString& text);
    void getClockersAudit(const QString& text);
    void getClockersTrans(const QString& text);

    // A run-time failure of a worker procedure, reported without a box under the window's
    // module name.
    void reportError(const QString& procedure, const QString& description);

    bool auditEnabled() const;
    bool transEnabled() const;

private:
    state::AppContext& m_app;
};

} // namespace kl::external_db
