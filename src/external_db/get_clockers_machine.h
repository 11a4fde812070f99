#pragma once

#include <vector>

#include <QString>

#include "model/name_pair.h"

#include "external_db/employee_relay_files.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

class DatabaseLink;
class WorkerLogs;

// The states of the Get Clockers machine (4, 6 and 13 are not states).
enum GetClockersState : qint32 {
    GlngLES_LOAD_APP = 0,
    GlngLES_CHECK_TRIGGER_EVENTS = 1,
    GlngLES_NO_TRIGGER_EVENTS = 2,
    GlngLES_TRIGGER_ACTIVATED = 3,
    GlngLESINITIALISE = 5,
    GlngLES_CHECK_CONNECTION = 7,
    GlngLES_EMPLOYEE_GROUPS_RETRIEVED = 8,
    GlngLES_READ_CLOCKGROUPS_FROM_KESTRELINK = 9,
    GlngLES_QVX_READ_GET_CLOCKERS = 10,
    GlngLES_WRITE_QVX_CLOCKERS_TO_TEXTFILE = 11,
    GlngLES_TRIGGER_COMPLETE = 12,
    GlngLES_REQUIRES_SHUT_DOWN = 14,
    GlngLES_SHUT_DOWN = 15,
    GlngLES_READ_HOOTERS = 16,
    GlngLES_RELAY_TRIGGER_COMPLETE = 17,
    GlngLES_WRITE_RELAY_TO_TEXTFILE = 18,
    GlngLES_RELAY_EVENTS_RETRIEVED = 19,
    GlngLES_REQUIRES_ODBC_REBOOT = 20,
};

// Failed reads in a row, and failed connection checks, after which the machine moves on.
constexpr qint32 MaxGetClockersFailures = 3;

// Reads the employees of one clock group from the PeopleSoft database.
class ClockerReader {
public:
    virtual ~ClockerReader() = default;
    // Appends the employees of `group` (the clock's address and name) to `clockers`. False,
    // with nothing appended and the failure logged, when they could not be read.
    virtual bool funcReadQVXClockers(const model::NamePair& group,
                                     std::vector<ExtDbClockerRecord>& clockers) = 0;
};

// Keeps Employee.txt and Relay.txt in the data folder in step with the external database,
// one step per call: waits for a trigger (a due read-time slot in "PeopleSoft", a request row
// of tblAppMessaging in the desktop database modes), reads, writes and puts the new file in
// place. Employee requests go before relay requests.
class GetClockersMachine {
public:
    GetClockersMachine(state::AppContext& app, DatabaseLink& link, WorkerLogs& logs,
                       qint32& networkProbeFailures, ClockerReader& reader);

    // Back to state 0, as at each load of the worker.
    void restart() { m_state = GlngLES_LOAD_APP; }
    // One step.
    void subLoadEmpClockersStateMachine();

    qint32 state() const { return m_state; }
    void setState(qint32 state) { m_state = state; }
    EmployeeRelayFiles& files() { return m_files; }

    // Take the new employee (relay) requests while "Upload Employees" ("Set Relay Events") is
    // enabled, and say whether any of that kind is pending.
    bool blnCheckIfTempovantEmployeeUpdateRequired();
    bool blnCheckIfTempovantHootersUpdateRequired();
    // Marks the pending requests of `kind` done.
    bool blnClearTempovantRequest(const QString& kind);

private:
    void checkTriggerEvents();
    void triggerActivated();
    void initialise();
    void readClockGroups();
    void checkConnection();
    void readEmployees();
    void readPeopleSoftGroup();
    void employeesRetrieved();
    void writeEmployees();
    void triggerComplete();
    void readHooters();
    void relayEventsRetrieved();
    void writeRelays();
    void relayTriggerComplete();
    void rebootConnection();
    void requireShutDown();

    bool takeRequests(const QString& kind);
    bool noteReadFailure(const QString& what);
    bool stopRequested() const;
    bool peopleSoft() const;
    bool desktopDatabase() const;
    void setStatus(const QString& status);

    state::AppContext& m_app;
    DatabaseLink& m_link;
    WorkerLogs& m_logs;
    qint32& m_networkProbeFailures;
    ClockerReader& m_reader;
    EmployeeRelayFiles m_files;
    qint32 m_state = GlngLES_LOAD_APP;
    qint32 m_errorCount = 0;
    qint32 m_connectAttempts = 0;
    qint32 m_clockGroupIndex = 0;
    // A PeopleSoft run's clock group was skipped: its Employee.txt would miss employees.
    bool m_groupSkipped = false;
    bool m_runPrepared = false;
};

} // namespace kl::external_db
