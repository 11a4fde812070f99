/*
 * Runs the Load Clockings cycle one state per call of subLoadClockingsStateMachine. It checks the
 * link and calls subRenameTransactionFile, then reads the work file. The clockings are stored by
 * the path the integration mode selects: the Oracle loader in PeopleSoft, the Tempovant store in
 * the desktop database modes, the cloud push in CloudPush. It then removes the work file and
 * starts over. Link failures pass through the connection check, which retries on a timer, and
 * after repeated failures through a state that closes the link. The state, the read clockings, the
 * bulk rows and the retry count last between calls; the probe counter is shared with Get Clockers.
 */
#include "external_db/load_clockings_machine.h"

#include <QFile>
#include <QFileInfo>

#include "export/writer_run.h"
#include "external_db/database_link.h"
#include "external_db/integration_mode.h"
#include "external_db/work_files.h"
#include "external_db/worker_logs.h"
#include "platform/clock.h"
#include "platform/net/echo_probe.h"
#include "state/app_context.h"

namespace kl::external_db {

namespace {

using namespace Qt::StringLiterals;

// The probe may cross routers to reach the database's network.
constexpr int ProbeHopLimit = 20;

} // namespace

// The last attempt starts at now. The connection check still tries at once while its retry count
// is 0, because it waits only after a failure.
LoadClockingsMachine::LoadClockingsMachine(state::AppContext& app, DatabaseLink& link,
                                           OracleProcedures& oracle, WorkerLogs& logs,
                                           qint32& networkProbeFailures)
    : m_app(app), m_link(link), m_logs(logs), m_networkProbeFailures(networkProbeFailures),
      m_store(link, logs), m_oracleLoader(app, link, oracle, logs),
      m_cloudPush(link.cloudPush(), logs), m_workFileEnd(app), m_faults(app),
      m_lastConnectionAttempt(platform::Clock::now()) {}

void LoadClockingsMachine::restart() {
    m_state = GlngLCS_LOAD_APP;
    m_lastConnectionAttempt = platform::Clock::now();
}

void LoadClockingsMachine::subLoadClockingsStateMachine() {
    // While connected, the timestamp is refreshed on every call, before the state runs.
    if (m_app.ExtDbSettings.Connected)
        m_app.ExtDbSettings.OdbcConnectedUtc = platform::Clock::nowUtc();
    switch (m_state) {
    case GlngLCS_LOAD_APP:
        setStatus(u"Booting Load Clockings interface......"_s);
        m_logs.loadClockingsAudit(u"GlngLCS_LOAD_APP:Booting Load Clockings interface"_s);
        m_state = GlngLCS_INTIALISE;
        return;
    case GlngLCS_INTIALISE:
        return initialise();
    case GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE:
        return probeNetwork();
    case GlngLCS_LOOK_FOR_CLOCKINGS:
        return lookForClockings();
    case GlngLCS_CHECK_CONNECTION:
        return checkConnection();
    case GlngLCS_READ_CLOCKINGS_FROM_COMMS:
        return readClockings();
    case GlngLCS_SORT_CLOCKINGS:
        return sortClockings();
    case GlngLCS_WRITE_CLOCKINGS_TO_DB:
        return writeClockings();
    case glngLCS_RESAVE_REMAINING_TRANSACTIONS:
        return resaveRemaining();
    case GlngLCS_REMOVE_RENAMED:
        return removeRenamed();
    case GlngLCS_REQUIRES_SHUT_DOWN:
        return requireShutDown();
    case GlngLCS_SHUT_DOWN:
        setStatus(u"Shut down......"_s);
        return;
    default:
        // An unknown state restarts from initialise.
        m_state = GlngLCS_INTIALISE;
    }
}

void LoadClockingsMachine::sayRetryLine(const QString& line) {
    // A line goes to the audit log only when m_faults.retryLineDue allows it, which keeps steps
    // that repeat from writing it every time.
    if (m_faults.retryLineDue(line))
        m_logs.loadClockingsAudit(line);
}

bool LoadClockingsMachine::stopRequested() const {
    return m_app.ExtDbSettings.LoadClockingsStopState == 1;
}

void LoadClockingsMachine::setStatus(const QString& status) {
    m_app.ExtDbSettings.LoadClockingsStatus = status;
}

QString LoadClockingsMachine::connectionWord() const {
    return integrationModeOf(m_app.ExtDbSettings.ConnectionType) == IntegrationMode::CloudPush
               ? u"API"_s
               : u"ODBC"_s;
}

void LoadClockingsMachine::initialise() {
    setStatus(u"Initialising......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    // A work file whose lines are kept is only to be removed, never read again.
    if (m_workFileEnd.removalWaits()) {
        m_state = GlngLCS_REMOVE_RENAMED;
        return;
    }
    // Bulk rows from an earlier pass are dropped, and the shared probe counter is zeroed, at the
    // start of each cycle.
    m_bulk.clear();
    m_networkProbeFailures = 0;
    if (m_link.blnConnectionOpen()) {
        m_app.ExtDbSettings.Connected = true;
        m_state = GlngLCS_LOOK_FOR_CLOCKINGS;
        return;
    }
    m_app.ExtDbSettings.Connected = false;
    setStatus(u"ODBC/Connection Error"_s);
    m_state = GlngLCS_CHECK_CONNECTION;
    m_logs.loadClockingsAudit(u"ERROR- ODBC Connection is not available - GlngLCS_INTIALISE "_s);
    // This line follows the transaction-log setting but belongs to the audit log.
    if (m_logs.transEnabled())
        m_app.log.subWriteLog(base::ExternalDbLogsFolder, u"LoadClockingsAudit_"_s,
                              u"ODBC Error :"_s + m_link.lastError());
}

// Without a configured address there is nothing to probe: the machine goes straight back to
// its connection, which tells as much about the network.
void LoadClockingsMachine::probeNetwork() {
    setStatus(u"Checking IP connection......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    // One probe per step. A failure keeps this state, so the next step probes again. When the
    // count reaches MaxNetworkProbes the machine goes to the resave state instead. Failure text
    // goes to both machines' transaction logs.
    if (m_networkProbeFailures < MaxNetworkProbes) {
        const QString address = m_app.ExtDbSettings.NetworkProbeAddress.trimmed();
        QString failure;
        bool answered = address.isEmpty();
        if (!answered) {
            const platform::net::EchoResult result =
                platform::net::probeEcho(address, ProbeHopLimit);
            answered = result.outcome == platform::net::EchoOutcome::Answered;
            failure = result.failure;
        }
        if (answered) {
            m_networkProbeFailures = 0;
            m_state = GlngLCS_INTIALISE;
        } else {
            ++m_networkProbeFailures;
            if (!failure.isEmpty()) {
                m_logs.loadClockingsTrans(u"NetworkPing() :"_s + failure);
                m_logs.getClockersTrans(u"NetworkPing() :"_s + failure);
            }
        }
        return;
    }
    m_state = glngLCS_RESAVE_REMAINING_TRANSACTIONS;
    m_logs.loadClockingsAudit(
        u"GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE -funcInternetConAvailable() glngInterConAvail:"_s +
        QString::number(m_networkProbeFailures) + u"LAN Not Available"_s);
    m_logs.loadClockingsTrans(u"NetworkPing() :"_s);
}

void LoadClockingsMachine::lookForClockings() {
    // The saved-rows file of the last PeopleSoft pass is removed first, even when a stop is
    // pending.
    QFile::remove(savedRowsPath());
    setStatus(u"Look for clockings......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    QStringList refusals;
    const QString saveJournal = exporting::saveJournal(m_app).path;
    subRenameTransactionFile(
        &refusals, [&](const QString& file) { return m_saveJournal.names(saveJournal, file); });
    // Refusals are only logged. The machine always moves on to the connection check.
    for (const QString& refusal : std::as_const(refusals))
        m_logs.loadClockingsAudit(refusal);
    m_state = GlngLCS_CHECK_CONNECTION;
}

void LoadClockingsMachine::checkConnection() {
    const QString word = connectionWord();
    const bool push = word == u"API"_s;
    setStatus(u"Checking "_s + word + u" connection......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    // After MaxConnectionAttempts failures the count restarts at 0, and the resave state closes
    // the link and starts over.
    if (m_connectionRetryCount >= MaxConnectionAttempts) {
        m_app.ExtDbSettings.Connected = false;
        m_state = glngLCS_RESAVE_REMAINING_TRANSACTIONS;
        m_logs.loadClockingsAudit(u"Load Clockings - ODBC ERROR 3 Times "_s);
        m_logs.loadClockingsTrans(u"ODBC Error :3 Times"_s + m_link.lastError());
        m_connectionRetryCount = 0;
        return;
    }
    const QDateTime now = platform::Clock::now();
    const qint64 seconds = m_lastConnectionAttempt.secsTo(now);
    // Example: with a retry count of 2 and the last attempt 10 seconds ago, the status shows
    // ConnectionRetrySeconds - 10 seconds left and the step returns without trying the link. With
    // a count of 0 the link is tried at once.
    if (seconds > ConnectionRetrySeconds) {
        m_lastConnectionAttempt = now;
        if (push)
            setStatus(u"Checking API connection......"_s);
        else if (m_connectionRetryCount == 0)
            setStatus(u"Checking ODBC connection ...."_s);
        else
            setStatus(u"Checking ODBC connection now....Attempt#"_s +
                      QString::number(m_connectionRetryCount));
    } else if (m_connectionRetryCount > 0) {
        setStatus(u"Checking "_s + word + u" connection again in "_s +
                  QString::number(ConnectionRetrySeconds - seconds) + u" seconds. Attempt#"_s +
                  QString::number(m_connectionRetryCount));
        return;
    }
    if (m_link.blnConnectionOpen()) {
        m_connectionRetryCount = 0;
        const QFileInfo work(workFilePath());
        // No work file means the machine looks for clockings again. An empty work file goes
        // straight to removal; a non-empty one is read.
        if (!work.exists()) {
            m_state = GlngLCS_LOOK_FOR_CLOCKINGS;
            return;
        }
        m_app.ExtDbSettings.Connected = true;
        m_state = work.size() > 0 ? GlngLCS_READ_CLOCKINGS_FROM_COMMS : GlngLCS_REMOVE_RENAMED;
        return;
    }
    // Stamping the failure time makes the next check wait the full ConnectionRetrySeconds.
    m_lastConnectionAttempt = platform::Clock::now();
    m_app.ExtDbSettings.Connected = false;
    ++m_connectionRetryCount;
    if (stopRequested())
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
    else
        setStatus(word + (push ? u" connection Error"_s : u"/Connection Error"_s));
    m_logs.loadClockingsAudit(u"Load Clocking ERROR-DATABASE CONNECTION-- "_s + m_link.lastError());
    m_logs.loadClockingsTrans(u"Database Connection Error :"_s + m_link.lastError());
}

void LoadClockingsMachine::readClockings() {
    setStatus(u"Read in new Clockings......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    const QString work = workFilePath();
    // A missing work file sends the machine to the network probe rather than back to initialise.
    if (!QFile::exists(work)) {
        m_state = GlngLCS_IS_INTERNET_CONNECTION_AVAILABLE;
        return;
    }
    sayRetryLine(u"GlngLCS_READ_CLOCKINGS_FROM_COMMS:Reading Clockings from Kestrelink"_s);
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    QString failure;
    if (isDesktopDatabaseMode(mode) || mode == IntegrationMode::CloudPush) {
        // A file that cannot be read must not count as one without clockings: it would be
        // removed as handled. It is read again in the next cycle.
        if (!subReadTempovantClockings(work, m_read, failure)) {
            m_logs.reportError(u"subReadTempovantClockings()"_s, failure);
            m_state = GlngLCS_INTIALISE;
            return;
        }
        // Both the store and the cloud push are given the freshly read clockings, whichever of the
        // two modes runs. Modes other than these three leave the state unchanged.
        m_store.begin(m_read.clockings);
        m_cloudPush.begin();
        m_state = GlngLCS_WRITE_CLOCKINGS_TO_DB;
    } else if (mode == IntegrationMode::PeopleSoft) {
        if (!subReadClockings(work, savedRowsPath(), failure)) {
            m_logs.reportError(u"subReadClockings()"_s, failure);
            m_state = GlngLCS_INTIALISE;
            return;
        }
        sayRetryLine(u"TempTransactionsRS File is Created"_s);
        m_state = GlngLCS_SORT_CLOCKINGS;
    }
}

void LoadClockingsMachine::sortClockings() {
    setStatus(u"Sort Clockings......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    QString failure;
    // PeopleSoft only: m_bulk is built from the saved rows, and the loader gets the work file's
    // lines. PendingRecordCount shows how many bulk rows wait.
    if (!funcSortClockings(savedRowsPath(), m_bulk, failure)) {
        m_logs.reportError(u"funcSortClockings()"_s, failure);
        m_state = GlngLCS_INTIALISE;
        return;
    }
    QStringList workLines;
    if (!readClockingLines(workFilePath(), workLines, failure)) {
        m_logs.reportError(u"funcSortClockings()"_s, failure);
        m_state = GlngLCS_INTIALISE;
        return;
    }
    m_oracleLoader.begin(std::move(workLines));
    m_app.ExtDbSettings.PendingRecordCount = static_cast<qint32>(m_bulk.size());
    m_state = GlngLCS_WRITE_CLOCKINGS_TO_DB;
}

void LoadClockingsMachine::writeClockings() {
    setStatus(u"Store Internally......"_s);
    if (stopRequested()) {
        m_state = GlngLCS_REQUIRES_SHUT_DOWN;
        return;
    }
    // If the work file has gone, there is nothing to store, and the machine moves to removal.
    if (!QFile::exists(workFilePath())) {
        m_state = GlngLCS_REMOVE_RENAMED;
        return;
    }
    const IntegrationMode mode = integrationModeOf(m_app.ExtDbSettings.ConnectionType);
    if (mode == IntegrationMode::PeopleSoft)
        return takeBatchOutcome(m_oracleLoader.funcLoadClockings(m_bulk));
    if (mode == IntegrationMode::CloudPush)
        return takeBatchOutcome(m_cloudPush.funcUpdateTempovantCloudClockings(m_read));
    sayRetryLine(u"GlngLCS_WRITE_CLOCKINGS_TO_DB:Starting Tempovant DB Export"_s);
    const bool stored = m_store.funcUpdateTempovantClockings(m_read.clockings,
                                                             mode == IntegrationMode::TempovantV3);
    // A failed store with the link still up keeps this state, so the store is tried again at the
    // next step. A lost link goes to resave.
    if (stored)
        m_state = GlngLCS_REMOVE_RENAMED;
    else if (m_store.connectionLost())
        m_state = glngLCS_RESAVE_REMAINING_TRANSACTIONS;
}

// One batch per step. A batch that failed is sent again after the connection's retry wait,
// from the work file, which still holds it.
void LoadClockingsMachine::takeBatchOutcome(LoadOutcome outcome) {
    switch (outcome) {
    case LoadOutcome::AllStored:
        m_state = GlngLCS_REMOVE_RENAMED;
        return;
    // These keep the state, so the next step sends the next batch.
    case LoadOutcome::BatchStored:
    case LoadOutcome::Refused:
        return;
    case LoadOutcome::NotSent:
    case LoadOutcome::Failed:
        // The count rises above 0, so checkConnection waits ConnectionRetrySeconds from this
        // moment before reconnecting.
        m_link.subCloseODBC();
        m_lastConnectionAttempt = platform::Clock::now();
        ++m_connectionRetryCount;
        m_state = GlngLCS_CHECK_CONNECTION;
        return;
    }
}

void LoadClockingsMachine::resaveRemaining() {
    setStatus(u"Save remaining......"_s);
    m_logs.loadClockingsAudit(
        u"glngLCS_RESAVE_REMAINING_TRANSACTIONS:Saving Remaining Transactions"_s);
    // The work file is left in place, so its clockings are read again on a later pass.
    m_link.subCloseODBC();
    m_state = GlngLCS_INTIALISE;
}

// The refused lines reach the reject file before the work file goes; when they cannot be
// kept, the work file stays and the cycle comes back to it.
void LoadClockingsMachine::removeRenamed() {
    setStatus(u"Remove renamed......"_s);
    QString failure;
    // When a removal is already pending, this pass only tries the removal again.
    if (m_workFileEnd.removalWaits()) {
        if (!m_workFileEnd.removeWorkFileAgain(failure))
            return waitForRemoval(failure);
    } else {
        // Lines refused while reading and lines refused by the store go together to the reject
        // file.
        std::vector<RefusedLine> refused = m_read.refused;
        refused.insert(refused.end(), m_store.refused().begin(), m_store.refused().end());
        const bool ended = m_workFileEnd.keepRefusedLinesAndRemoveWorkFile(refused, failure);
        if (!m_workFileEnd.setAsideNotice().isEmpty())
            m_faults.journalSetAside(m_workFileEnd.setAsideNotice());
        if (!ended && m_workFileEnd.removalWaits())
            return waitForRemoval(failure);
        if (!ended) {
            // m_faults.stopped decides whether this failure is reported; either way the cycle
            // restarts.
            if (m_faults.stopped(failure))
                m_logs.reportError(u"subDeleteTempTrans()"_s, failure);
            m_state = GlngLCS_INTIALISE;
            return;
        }
    }
    // On success the read clockings are emptied, and the store restarts on the empty list.
    m_faults.loadWentThrough();
    m_read = {};
    m_store.begin(m_read.clockings);
    m_state = GlngLCS_INTIALISE;
}

void LoadClockingsMachine::waitForRemoval(const QString& failure) {
    const QString fault =
        failure + u": its clockings are loaded and its refused lines kept, and the load waits "_s
                  u"until the file can be removed (let this program's user remove it: check "_s
                  u"the permissions of its folder and its flags)"_s;
    if (m_faults.stopped(fault))
        m_logs.reportError(u"subDeleteTempTrans()"_s, fault);
    // The machine stays in removal at each step until the file goes, unless a stop is requested.
    m_state = stopRequested() ? GlngLCS_REQUIRES_SHUT_DOWN : GlngLCS_REMOVE_RENAMED;
}

void LoadClockingsMachine::requireShutDown() {
    setStatus(u"Shutting down......"_s);
    m_logs.loadClockingsAudit(u"GlngLCS_REQUIRES_SHUT_DOWN:Load Clockings ShutDown "_s);
    // Writing 2 replaces the 1 that stopRequested looks for. The link is closed after the state is
    // set.
    m_app.ExtDbSettings.LoadClockingsStopState = 2;
    m_state = GlngLCS_SHUT_DOWN;
    m_link.subCloseODBC();
}

} // namespace kl::external_db
