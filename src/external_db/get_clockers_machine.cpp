/*
 * Runs the Get Clockers cycle one state per call of subLoadEmpClockersStateMachine, keeping its
 * place in m_state and its counters between calls. Each case calls one private step. The step
 * writes a status text into ExtDbSettings, may use the database link or the employee and relay
 * files, and picks the next state. Most steps first look at the stop request and turn to the shut
 * down. In PeopleSoft mode a due read-profile slot starts a pass that reads each clock group
 * through the ClockerReader and writes Employee.txt. In the desktop database modes, rows of
 * tblAppMessaging are claimed before the employee or relay file is read and written, and marked
 * done after.
 */
#include "external_db/get_clockers_machine.h"

#include "external_db/database_link.h"
#include "external_db/integration_mode.h"
#include "external_db/worker_logs.h"
#include "model/command_code.h"
#include "settings/clock_names.h"
#include "state/app_context.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;
namespace Command = model::Command;

namespace {

// The strType values of the request rows; takeRequests also compares against EmployeeRequest to
// choose the procedure name it logs.
const QString EmployeeRequest = u"E"_s;
const QString RelayRequest = u"R"_s;

} // namespace

// Everything but the files is held by reference and must outlive the machine; networkProbeFailures
// is the same integer that the Load Clockings machine counts and resets.
GetClockersMachine::GetClockersMachine(state::AppContext& app, DatabaseLink& link, WorkerLogs& logs,
                                       qint32& networkProbeFailures, ClockerReader& reader)
    : m_app(app), m_link(link), m_logs(logs), m_networkProbeFailures(networkProbeFailures),
      m_reader(reader), m_files(app, link, logs) {}

// Each call runs exactly one case. A state outside the listed ones (4, 6 and 13 among them) falls
// to default and does nothing, so the machine stays there until restart or setState moves it.
void GetClockersMachine::subLoadEmpClockersStateMachine() {
    switch (m_state) {
    case GlngLES_LOAD_APP:
        setStatus(integrationModeOf(m_app.ExtDbSettings.ConnectionType) ==
                          IntegrationMode::CloudPush
                      ? u"Booting Trigger Events interface......"_s
                      : u"Booting Load Clockers interface......"_s);
        m_state = stopRequested() ? GlngLES_REQUIRES_SHUT_DOWN : GlngLES_CHECK_TRIGGER_EVENTS;
        break;
    case GlngLES_CHECK_TRIGGER_EVENTS:
        checkTriggerEvents();
        break;
    case GlngLES_NO_TRIGGER_EVENTS:
        setStatus(u"No trigger events required."_s);
        m_state = stopRequested() ? GlngLES_REQUIRES_SHUT_DOWN : GlngLES_CHECK_TRIGGER_EVENTS;
        break;
    case GlngLES_TRIGGER_ACTIVATED:
        triggerActivated();
        break;
    case GlngLESINITIALISE:
        initialise();
        break;
    case GlngLES_CHECK_CONNECTION:
        checkConnection();
        break;
    case GlngLES_EMPLOYEE_GROUPS_RETRIEVED:
        employeesRetrieved();
        break;
    case GlngLES_READ_CLOCKGROUPS_FROM_KESTRELINK:
        readClockGroups();
        break;
    case GlngLES_QVX_READ_GET_CLOCKERS:
        readEmployees();
        break;
    case GlngLES_WRITE_QVX_CLOCKERS_TO_TEXTFILE:
        writeEmployees();
        break;
    case GlngLES_TRIGGER_COMPLETE:
        triggerComplete();
        break;
    case GlngLES_REQUIRES_SHUT_DOWN:
        requireShutDown();
        break;
    // The shut-down state keeps itself, so every further call only rewrites the status until
    // restart.
    case GlngLES_SHUT_DOWN:
        setStatus(u"Shut down...."_s);
        break;
    case GlngLES_READ_HOOTERS:
        readHooters();
        break;
    case GlngLES_RELAY_TRIGGER_COMPLETE:
        relayTriggerComplete();
        break;
    case GlngLES_WRITE_RELAY_TO_TEXTFILE:
        writeRelays();
        break;
    case GlngLES_RELAY_EVENTS_RETRIEVED:
        relayEventsRetrieved();
        break;
    case GlngLES_REQUIRES_ODBC_REBOOT:
        rebootConnection();
        break;
    default:
        break;
    }
}

void GetClockersMachine::checkTriggerEvents() {
    setStatus(u"Checking trigger events...."_s);
    if (stopRequested()) {
        m_state = GlngLES_REQUIRES_SHUT_DOWN;
        return;
    }
    // A closed link goes through the reboot state, which closes the link and hands over to the
    // connection check.
    if (!m_link.blnConnectionOpen()) {
        m_state = GlngLES_REQUIRES_ODBC_REBOOT;
        return;
    }
    // The default when nothing triggers. Modes other than PeopleSoft and the desktop database ones
    // keep it, and loop between this check and NO_TRIGGER_EVENTS.
    m_state = GlngLES_NO_TRIGGER_EVENTS;
    if (peopleSoft()) {
        // Only the first slot at 1 is taken per step, and it is set to 2 so it is not taken again.
        // Example: slots {2, 1, 1} trigger on index 1 and leave index 2 for a later cycle.
        for (qint16& slot : m_app.ExtDbSettings.ReadProfileState) {
            if (slot == 1) {
                slot = 2;
                m_state = GlngLES_TRIGGER_ACTIVATED;
                return;
            }
        }
    } else if (desktopDatabase()) {
        // Employee requests are looked at first. The relay check runs only when no employee
        // request is pending. The desktop path goes straight to the read and skips the trigger,
        // initialise, clock-group and connection states.
        if (blnCheckIfTempovantEmployeeUpdateRequired()) {
            m_state = GlngLES_QVX_READ_GET_CLOCKERS;
            m_errorCount = 0;
        } else if (blnCheckIfTempovantHootersUpdateRequired()) {
            m_state = GlngLES_READ_HOOTERS;
            m_errorCount = 0;
        }
    }
}

// Prepares a PeopleSoft pass: an empty clocker list, no skipped group, and m_runPrepared set so
// readPeopleSoftGroup has groups to read. It also zeroes the shared probe counter and the
// connection attempts.
void GetClockersMachine::triggerActivated() {
    setStatus(u"Trigger activated...."_s);
    m_files.clockers().clear();
    m_groupSkipped = false;
    m_runPrepared = true;
    m_networkProbeFailures = 0;
    m_connectAttempts = 0;
    m_state = GlngLESINITIALISE;
    m_logs.getClockersAudit(u"Init GetClockers"_s);
}

void GetClockersMachine::initialise() {
    setStatus(u"Initialise...."_s);
    if (m_link.blnConnectionOpen()) {
        m_state = GlngLES_READ_CLOCKGROUPS_FROM_KESTRELINK;
        return;
    }
    m_logs.getClockersAudit(u"GlngLESINITIALISE -blnConnectionOpen-ODBC ERROR:False"_s);
    m_state = GlngLES_CHECK_TRIGGER_EVENTS;
}

// The group index and the error count restart here, before funcReadClockGroupFromKestrelink and
// the first read. In any mode other than PeopleSoft or the desktop database ones, the state stays
// and this step repeats.
void GetClockersMachine::readClockGroups() {
    if (stopRequested()) {
        m_state = GlngLES_REQUIRES_SHUT_DOWN;
        return;
    }
    setStatus(u"Retrieve Employee Groups...."_s);
    m_clockGroupIndex = 0;
    m_errorCount = 0;
    if (peopleSoft()) {
        m_logs.getClockersAudit(u"GlngLES_READ_CLOCKGROUPS_FROM_KESTRELINK "
                                u"-funcReadClockGroupFromKestrelink"_s);
        settings::funcReadClockGroupFromKestrelink(m_app);
        m_state = GlngLES_CHECK_CONNECTION;
    } else if (desktopDatabase()) {
        m_state = GlngLES_CHECK_CONNECTION;
    }
}

void GetClockersMachine::checkConnection() {
    setStatus(integrationModeOf(m_app.ExtDbSettings.ConnectionType) == IntegrationMode::CloudPush
                  ? u"Check API connection...."_s
                  : u"Check ODBC connection...."_s);
    // Once three checks in a row have failed, this step goes back to the trigger check without
    // trying the link. Only triggerActivated or a later success resets the count. Example:
    // failures leave the count at 1, 2 and 3, and the next call logs the third-time error.
    if (m_connectAttempts >= MaxGetClockersFailures) {
        m_logs.getClockersAudit(u"Get Clockers Third Time DATABASE CONNECTION ERROR-- "_s +
                                m_link.lastError());
        m_logs.getClockersTrans(u"Database Error 3 Times"_s + m_link.lastError());
        m_state = GlngLES_CHECK_TRIGGER_EVENTS;
        return;
    }
    // On success the count restarts and the machine reads; in PeopleSoft a pass that was not
    // prepared returns at once to the trigger check.
    if (m_link.blnConnectionOpen()) {
        m_connectAttempts = 0;
        m_state = GlngLES_QVX_READ_GET_CLOCKERS;
        return;
    }
    ++m_connectAttempts;
    m_state = GlngLES_CHECK_TRIGGER_EVENTS;
    m_logs.getClockersAudit(u"Get Clockers ERROR-DATABASE CONNECTION-- "_s + m_link.lastError());
    m_logs.getClockersTrans(u"Database Connection Error :"_s + m_link.lastError());
}

void GetClockersMachine::readEmployees() {
    if (stopRequested()) {
        m_state = GlngLES_REQUIRES_SHUT_DOWN;
        return;
    }
    if (peopleSoft()) {
        readPeopleSoftGroup();
        return;
    }
    // In any other mode the state stays on this read.
    if (!desktopDatabase())
        return;
    // A failed desktop read keeps the state, so the read is tried again at the next step. The
    // third failure in a row only logs and restarts the count.
    if (m_files.funcReadTempovantEmployees()) {
        m_errorCount = 0;
        m_state = GlngLES_EMPLOYEE_GROUPS_RETRIEVED;
        return;
    }
    m_logs.getClockersTrans(u"Getting Tempovant Employees Error :"_s);
    noteReadFailure(u"Tempovant Employees"_s);
}

// One clock group per step. A group that fails three times is skipped, and then the run
// writes no Employee.txt: a list without that clock's employees would lock them out.
void GetClockersMachine::readPeopleSoftGroup() {
    if (!m_runPrepared) {
        // A reconnection before any triggered run has no clock groups to read: the current
        // Employee.txt stays as it is until the next trigger.
        m_state = GlngLES_CHECK_TRIGGER_EVENTS;
        return;
    }
    // The pass ends at the smaller of ClockGroupCount and the list's size. Example: a count of 5
    // with 3 listed groups ends after index 2.
    if (m_clockGroupIndex >= m_app.ClockGroupCount ||
        m_clockGroupIndex >= static_cast<qint32>(m_app.ClockGroupList.size())) {
        m_state = GlngLES_EMPLOYEE_GROUPS_RETRIEVED;
        return;
    }
    const model::NamePair& group = m_app.ClockGroupList[m_clockGroupIndex];
    // The reader appends to m_files.clockers(), so all groups of a pass collect in one list, which
    // triggerActivated cleared.
    const bool read = m_reader.funcReadQVXClockers(group, m_files.clockers());
    m_logs.getClockersAudit(u"Passing Clock Group ID to Oracle Procedure - "
                            u"STATE:GlngLES_QVX_READ_GET_CLOCKERS : "_s +
                            group.Name + u' ' + group.Value);
    // A read group advances the index. A failed one keeps it, so the same group is read again at
    // the next step.
    if (read) {
        m_errorCount = 0;
        ++m_clockGroupIndex;
        return;
    }
    m_logs.getClockersTrans(u"Reading Clockers Error :"_s);
    // At the third failure in a row the group is passed over, and m_groupSkipped later keeps
    // Employee.txt from being written.
    if (noteReadFailure(u"Clockers"_s)) {
        ++m_clockGroupIndex;
        m_groupSkipped = true;
    }
}

// Counts a failed read; true, with the count back at 0, at the third failure in a row.
bool GetClockersMachine::noteReadFailure(const QString& what) {
    // Example: failures one and two return false; the third logs, sets the count back to 0 and
    // returns true.
    ++m_errorCount;
    m_logs.getClockersAudit(u"Error- Getting "_s + what + u" - glngErrorCount:"_s +
                            QString::number(m_errorCount));
    if (m_errorCount < MaxGetClockersFailures)
        return false;
    m_logs.getClockersAudit(u"Error:Cannot read "_s + what + u" 3rd Time"_s);
    m_errorCount = 0;
    return true;
}

void GetClockersMachine::employeesRetrieved() {
    setStatus(u"All Employee Groups retrieved..... "_s);
    if (peopleSoft() && m_groupSkipped) {
        m_logs.reportError(u"subLoadEmpClockersStateMachine()"_s,
                           u"The employees of a clock could not be read: Employee.txt is "
                           u"kept as it was"_s);
        // Clearing m_runPrepared keeps a later reconnection from reading clock groups until the
        // next trigger.
        m_runPrepared = false;
        m_state = GlngLES_CHECK_TRIGGER_EVENTS;
        return;
    }
    // A failed rename keeps this state, so the rename is tried again at the next step.
    if (m_files.funcRenameEmployeetxtFile())
        m_state = GlngLES_WRITE_QVX_CLOCKERS_TO_TEXTFILE;
}

void GetClockersMachine::writeEmployees() {
    setStatus(u"Write Employee File...."_s);
    if (!m_files.funcWriteClockersToTextFile())
        return;
    // The desktop path logs 0, as its count is not taken from the clocker list.
    const qsizetype count = peopleSoft() ? static_cast<qsizetype>(m_files.clockers().size()) : 0;
    m_logs.getClockersAudit(u"GlngLES_WRITE_QVX_CLOCKERS_TO_TEXTFILE ,"_s + QString::number(count) +
                            u"- Clockers posted in Employee Text file completed"_s);
    m_state = GlngLES_TRIGGER_COMPLETE;
}

void GetClockersMachine::triggerComplete() {
    setStatus(u"Trigger complete...."_s);
    // The request rows are marked done only when blnRenameEmployeetxtFile reports true. Rows left
    // at 'P' are found again by the next takeRequests select, so the update runs again.
    if (desktopDatabase() && m_files.blnRenameEmployeetxtFile())
        blnClearTempovantRequest(EmployeeRequest);
    m_state = GlngLES_CHECK_TRIGGER_EVENTS;
}

void GetClockersMachine::readHooters() {
    if (stopRequested()) {
        m_state = GlngLES_REQUIRES_SHUT_DOWN;
        return;
    }
    if (m_files.funcReadTempovantHooters()) {
        m_errorCount = 0;
        m_state = GlngLES_RELAY_EVENTS_RETRIEVED;
        return;
    }
    m_logs.getClockersTrans(u"Getting Tempovant Relay Error :"_s);
    // After the third failed relay read in a row the machine moves to the employee read state;
    // earlier failures read the relays again.
    if (noteReadFailure(u"Tempovant Relay"_s))
        m_state = GlngLES_QVX_READ_GET_CLOCKERS;
}

void GetClockersMachine::relayEventsRetrieved() {
    setStatus(u"All Relay events retrieved..... "_s);
    // A failed rename does not retry here: the machine moves to the employee read state.
    m_state = m_files.funcRenameRelaytxtFile() ? GlngLES_WRITE_RELAY_TO_TEXTFILE
                                               : GlngLES_QVX_READ_GET_CLOCKERS;
}

void GetClockersMachine::writeRelays() {
    setStatus(u"Write Relay File...."_s);
    // A failed write keeps this state, so the write is tried again at the next step.
    if (!m_files.funcWriteRelayToTextFile())
        return;
    m_logs.getClockersAudit(u"GlngLES_WRITE_QVX_CLOCKERS_TO_TEXTFILE ,Posted "_s +
                            QString::number(m_files.relayTimes().size()) +
                            u" in relay file completed"_s);
    m_state = GlngLES_RELAY_TRIGGER_COMPLETE;
}

void GetClockersMachine::relayTriggerComplete() {
    setStatus(u"Relay Trigger complete...."_s);
    // As with employees, relay rows stay at 'P' unless blnRenameHootertxtFile reports true, and
    // are picked up again later.
    if (desktopDatabase() && m_files.blnRenameHootertxtFile())
        blnClearTempovantRequest(RelayRequest);
    m_state = GlngLES_CHECK_TRIGGER_EVENTS;
}

void GetClockersMachine::rebootConnection() {
    setStatus(u"Rebooting ODBC connection...."_s);
    m_logs.getClockersAudit(u"GlngLES_REQUIRES_ODBC_REBOOT:Rebooting ODBC "_s);
    // The link is closed and the connection check takes over. The check counts an attempt each
    // time it still finds the link closed.
    m_state = GlngLES_CHECK_CONNECTION;
    m_link.subCloseODBC();
}

void GetClockersMachine::requireShutDown() {
    setStatus(u"Shutting down...."_s);
    m_logs.getClockersAudit(u"GlngLES_REQUIRES_SHUT_DOWN:Get Clockers is ShutingDown "_s);
    // Writing 2 replaces the 1 that stopRequested looks for, so the request is not acted on again.
    // The link is closed last.
    m_app.ExtDbSettings.GetClockersStopState = 2;
    m_logs.getClockersAudit(u"GlngLES_REQUIRES_SHUT_DOWN:Get Clockers has now ShutDown "_s);
    m_state = GlngLES_SHUT_DOWN;
    m_link.subCloseODBC();
}

bool GetClockersMachine::blnCheckIfTempovantEmployeeUpdateRequired() {
    // With Upload Employees off, this returns false without touching the database or clearing the
    // employee list.
    if (!m_app.settings.CommandEnabled[Command::UploadEmployees])
        return false;
    m_files.employees().clear();
    return takeRequests(EmployeeRequest);
}

bool GetClockersMachine::blnCheckIfTempovantHootersUpdateRequired() {
    // With Set Relay Events off, the && skips the query entirely.
    return m_app.settings.CommandEnabled[Command::SetRelayEvents] && takeRequests(RelayRequest);
}

bool GetClockersMachine::takeRequests(const QString& kind) {
    const QString procedure = kind == EmployeeRequest
                                  ? u"blnCheckIfTempovantEmployeeUpdateRequired()"_s
                                  : u"blnCheckIfTempovantHootersUpdateRequired()"_s;
    platform::db::OdbcConnection* db = m_link.connection();
    platform::db::DbError error;
    qint64 affected = 0;
    QList<platform::db::DbRow> rows;
    // Two statements: the first moves every 'A' row of this kind to 'P', the second selects 'P'
    // rows of this kind. Any row found means work is pending, including rows claimed earlier but
    // never marked done. A missing connection or a failed statement is reported and counts as no
    // request.
    if (db == nullptr ||
        !db->execute(u"UPDATE tblAppMessaging\r\n SET strStatus = 'P'\r\n"
                     " WHERE strStatus = 'A'\r\n AND strType = ?\r\n"_s,
                     {kind}, affected, error) ||
        !db->select(u"SELECT strType FROM tblAppMessaging\r\n WHERE strStatus = 'P'\r\n"
                    " AND strType = ?\r\n"_s,
                    {kind}, rows, error, 1)) {
        m_logs.reportError(procedure, db == nullptr ? m_link.lastError() : error.text);
        return false;
    }
    return !rows.isEmpty();
}

// Moves this kind's 'P' rows to 'D'. Both callers in this file ignore the result.
bool GetClockersMachine::blnClearTempovantRequest(const QString& kind) {
    platform::db::OdbcConnection* db = m_link.connection();
    platform::db::DbError error;
    qint64 affected = 0;
    if (db != nullptr && db->execute(u"UPDATE tblAppMessaging\r\n SET strStatus = 'D'\r\n"
                                     " WHERE strStatus = 'P'\r\n AND strType = ?\r\n"_s,
                                     {kind}, affected, error))
        return true;
    m_logs.reportError(u"blnClearTempovantRequest()"_s,
                       db == nullptr ? m_link.lastError() : error.text);
    return false;
}

bool GetClockersMachine::stopRequested() const {
    // Only 1 is a request; the 2 written at shut down, and any other value, are not.
    return m_app.ExtDbSettings.GetClockersStopState == 1;
}

bool GetClockersMachine::peopleSoft() const {
    return integrationModeOf(m_app.ExtDbSettings.ConnectionType) == IntegrationMode::PeopleSoft;
}

bool GetClockersMachine::desktopDatabase() const {
    return isDesktopDatabaseMode(integrationModeOf(m_app.ExtDbSettings.ConnectionType));
}

void GetClockersMachine::setStatus(const QString& status) {
    m_app.ExtDbSettings.GetClockersStatus = status;
}

} // namespace kl::external_db
