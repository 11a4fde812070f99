#pragma once

#include <vector>

#include <QDateTime>
#include <QString>

#include "external_db/clocking_readers.h"
#include "external_db/clocking_store.h"
#include "external_db/cloud_clocking_push.h"
#include "external_db/load_faults.h"
#include "external_db/oracle_clocking_loader.h"
#include "external_db/work_files.h"
#include "model/transaction_record.h"
#include "platform/journal/standing_journal.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

class DatabaseLink;
class OracleProcedures;
class WorkerLogs;

// The states of the Load Clockings machine (there is no state 3).
enum LoadClockingsState : qint32 {
    GlngLCS_LOAD_APP = 0,
    GlngLCS_INTIALISE = 1,
    GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE = 2,
    GlngLCS_LOOK_FOR_CLOCKINGS = 4,
    GlngLCS_CHECK_CONNECTION = 5,
    GlngLCS_READ_CLOCKINGS_FROM_COMMS = 6,
    GlngLCS_SORT_CLOCKINGS = 7,
    GlngLCS_WRITE_CLOCKINGS_TO_DB = 8,
    glngLCS_RESAVE_REMAINING_TRANSACTIONS = 9,
    GlngLCS_REMOVE_RENAMED = 10,
    GlngLCS_REQUIRES_SHUT_DOWN = 11,
    GlngLCS_SHUT_DOWN = 12,
};

// Failed connection attempts before the machine gives up and starts its cycle again, and the
// seconds between two attempts.
constexpr qint32 MaxConnectionAttempts = 3;
constexpr qint64 ConnectionRetrySeconds = 10;
constexpr qint32 MaxNetworkProbes = 3;

// Moves the clockings queued for the integration into the external database, one step per
// call: takes the queue file over as the work file, keeps the connection with bounded
// retries, reads the work file, stores it, keeps the refused lines in the reject file and
// only then removes the work file. A work file whose refused lines are kept is not read again:
// its removal, when refused, is tried again at each step until it goes. A queue file that a
// kept save journal names is left to the journal's replay. A stop request is
// honoured in every state that waits or works on the queue; the work file then stays for the
// next run. What stops the load is told once (LoadFaults).
class LoadClockingsMachine {
public:
    LoadClockingsMachine(state::AppContext& app, DatabaseLink& link, OracleProcedures& oracle,
                         WorkerLogs& logs, qint32& networkProbeFailures);

    // Back to state 0, as at each load of the worker; the last connection attempt is now.
    void restart();
    // One step.
    void subLoadClockingsStateMachine();

    qint32 state() const { return m_state; }
    void setState(qint32 state) { m_state = state; }
    qint32 connectionRetryCount() const { return m_connectionRetryCount; }

private:
    void initialise();
    void probeNetwork();
    void lookForClockings();
    void checkConnection();
    void readClockings();
    void sortClockings();
    void writeClockings();
    void takeBatchOutcome(LoadOutcome outcome);
    void resaveRemaining();
    void removeRenamed();
    // The work file's lines are kept, its removal refused: tried again at the next step.
    void waitForRemoval(const QString& failure);
    void requireShutDown();

    // Writes the progress line `line` to the audit log, once while the load stands stopped.
    void sayRetryLine(const QString& line);
    bool stopRequested() const;
    void setStatus(const QString& status);
    QString connectionWord() const;

    state::AppContext& m_app;
    DatabaseLink& m_link;
    WorkerLogs& m_logs;
    qint32& m_networkProbeFailures;
    ClockingStore m_store;
    OracleClockingLoader m_oracleLoader;
    CloudClockingPush m_cloudPush;
    WorkFileEnd m_workFileEnd;
    LoadFaults m_faults;
    platform::journal::StandingJournal m_saveJournal;
    qint32 m_state = GlngLCS_LOAD_APP;
    qint32 m_connectionRetryCount = 0;
    QDateTime m_lastConnectionAttempt;
    ClockingRead m_read;
    std::vector<ExtDbBulkRecord> m_bulk;
};

} // namespace kl::external_db
