#pragma once

#include <vector>

#include <QList>
#include <QSet>
#include <QString>

#include "platform/db/db_row.h"

namespace kl::state {
struct AppContext;
}

namespace kl::external_db {

class DatabaseLink;
class WorkerLogs;

// One active row of tblRelayTimes as the clocks' relay file writes it.
struct RelayTimeRecord {
    QString ClockId;
    QString TimeHHMM;
    QString DayFlags; // Sunday first, "1" set, "0" not
    QString RelayType;
    QString Channel;
    QString Value;
};

// One active row of tblEmployees; every employee goes to every clock.
struct ExtDbEmployeeRecord {
    QString ClockMask;
    QString CardNumber;
    QString EmployeeName;
    QString Message;
};

// One employee of one clock, as the Oracle get-clockers procedure gives it.
struct ExtDbClockerRecord {
    QString ClockAddress;
    QString ClockName;
    QString CardNumber;
    QString EmployeeName;
    QString Message;
};

// Minutes in a day: a relay time at or past it names no time of the day.
constexpr qint32 MinutesPerDay = 1440;

// Turns the external database's employees and relay times into the clocks' upload files
// Employee.txt and Relay.txt in the data folder, one step per call of the Get Clockers
// machine: read, clear out, write, put in place. The upload files are only ever replaced by
// a rename over them, so the comms side never finds one missing or half written; text from
// the database never adds a field or a line to them. Others write in the data folder: the
// four files are read, replaced or removed only while each is missing or the program's own
// plain file; a link, a pipe or another user's file at one of the names is left alone and
// reported, naming it, and the step is tried again at the next tick.
class EmployeeRelayFiles {
public:
    EmployeeRelayFiles(state::AppContext& app, DatabaseLink& link, WorkerLogs& logs);

    // Reads the active rows of tblRelayTimes into relayTimes(); rows whose time is not one of
    // the day are left out with a log line. False, reported, when the query fails or a row
    // lacks a value it needs.
    bool funcReadTempovantHooters();
    // Reads the active rows of tblEmployees into employees(). False, reported, when the query
    // fails.
    bool funcReadTempovantEmployees();

    // Before a relay refresh: removes a RelayTemp.txt left over. True when none is left (in
    // "PeopleSoft" always true, nothing done); false in the modes without relay files.
    bool funcRenameRelaytxtFile();
    // Writes relayTimes() to RelayTemp.txt (desktop database modes only).
    bool funcWriteRelayToTextFile();
    // Puts RelayTemp.txt in place as Relay.txt; true when Relay.txt exists afterwards.
    bool blnRenameHootertxtFile();

    // Before an employee write: in "PeopleSoft" keeps a copy of Employee.txt as
    // EmployeeTemp.txt, false while another program holds Employee.txt or while it is not the
    // program's own file; in the desktop database modes removes an EmployeeTemp.txt left over.
    // False in every other mode.
    bool funcRenameEmployeetxtFile();
    // Writes Employee.txt from clockers() in "PeopleSoft", EmployeeTemp.txt from employees()
    // in the desktop database modes.
    bool funcWriteClockersToTextFile();
    // Puts EmployeeTemp.txt in place as Employee.txt; true when Employee.txt exists
    // afterwards.
    bool blnRenameEmployeetxtFile();

    const std::vector<RelayTimeRecord>& relayTimes() const { return m_relayTimes; }
    std::vector<ExtDbEmployeeRecord>& employees() { return m_employees; }
    std::vector<ExtDbClockerRecord>& clockers() { return m_clockers; }

private:
    // Runs `query` on the worker's connection; false, reported under `procedure`, when the
    // connection cannot be opened or the query fails.
    bool selectRows(const QString& query, const QString& procedure,
                    QList<platform::db::DbRow>& rows);
    QString dataFile(const QString& name) const;
    // Whether the file at `path` may be replaced or removed: it is missing or the program's own
    // plain file. Anything else (a link, a pipe, another user's file) is refused, named under
    // `procedure`.
    bool mayReplace(const QString& path, const QString& procedure);
    // Reports the refusal of the file at `path` under `procedure`, once for as long as it
    // stands: the machine tries the step again at every tick until someone removes the file.
    // Always false.
    bool refuse(const QString& path, const QString& procedure, const QString& failure);
    // The file at `path` is taken again: a later refusal of it is reported anew.
    void accept(const QString& path);
    bool removeWorkFile(const QString& name, const QString& procedure);
    bool putInPlace(const QString& workName, const QString& uploadName, const QString& procedure);
    bool writeLines(const QString& name, const QStringList& lines, const QString& procedure);
    bool writeFile(const QString& name, const QByteArray& bytes, const QString& procedure);
    void setStatus(const QString& status);

    state::AppContext& m_app;
    DatabaseLink& m_link;
    WorkerLogs& m_logs;
    std::vector<RelayTimeRecord> m_relayTimes;
    std::vector<ExtDbEmployeeRecord> m_employees;
    std::vector<ExtDbClockerRecord> m_clockers;
    // The files refused and reported since they were last taken.
    QSet<QString> m_refused;
};

// `text` from the database as one field of an upload line: commas, CR and LF become blanks.
QString uploadField(const QString& text);

} // namespace kl::external_db
