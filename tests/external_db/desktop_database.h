/*
 * Creates the desktop database's tables on a test ODBC connection. The tables come from a list of
 * CREATE TABLE statements, and createDesktopTables runs them one by one in list order. It stops at
 * the first statement the engine refuses. The load-clockings benchmark uses it to build each fresh
 * database.
 */
#pragma once

#include <QString>

#include "platform/db/odbc_connection.h"

namespace kl::test {

// The tables of the desktop time-and-attendance database that the worker reads and writes,
// as the product declares them (types wide enough for the worker's values).
inline const char* const DesktopDatabaseTables[] = {
    "CREATE TABLE tblEmployees (lngEmployeeId integer, strEmpCardNum varchar(20), "
    "strEmpName varchar(50), strEmployeeMessage varchar(50), strStatus varchar(1))",
    "CREATE TABLE tblClockings (lngClockingId integer PRIMARY KEY, strClockNum varchar(20), "
    "lngEmployeeId integer, dtClocking timestamp, dayClocking date, timeClockingMins integer, "
    "strStatus varchar(1), strDirection varchar(5), strDepartment varchar(50), "
    "strCosting1 varchar(50), strCosting2 varchar(50), strCosting3 varchar(50), "
    "strCosting4 varchar(50), strCosting5 varchar(50))",
    "CREATE TABLE tblRawClockings (lngRawClockingId integer PRIMARY KEY, "
    "strClockNum varchar(20), lngEmployeeId integer, dtClocking timestamp, dayClocking date, "
    "timeClockingMins integer, strStatus varchar(1), strDirection varchar(5), "
    "strDepartment varchar(50), strCosting1 varchar(50), strCosting2 varchar(50), "
    "strCosting3 varchar(50), strCosting4 varchar(50), strCosting5 varchar(50))",
    "CREATE TABLE tblSystemVars (strSystemVar varchar(50), strSystemValue varchar(50))",
    "CREATE TABLE tblRelayTimes (strClockNum varchar(20), intRelayTimeInMins integer, "
    "strSunday varchar(5), strMonday varchar(5), strTuesday varchar(5), "
    "strWednesday varchar(5), strThursday varchar(5), strFriday varchar(5), "
    "strSaturday varchar(5), bytRelayDuration smallint, strStatus varchar(1), "
    "bytRelayChannel smallint, strType varchar(1), strState varchar(5))",
    "CREATE TABLE tblAppMessaging (strType varchar(1), strStatus varchar(1))",
};

// Creates the tables on `db`; false with `failure` set at the first refusal.
inline bool createDesktopTables(platform::db::OdbcConnection& db, QString& failure) {
    // Statements run in array order. If one fails, the tables created before it stay, since
    // nothing is rolled back.
    for (const char* statement : DesktopDatabaseTables) {
        platform::db::DbError error;
        qint64 rows = 0;
        // The row count means nothing for CREATE TABLE; execute() only needs somewhere to put it.
        if (!db.execute(QString::fromLatin1(statement), {}, rows, error)) {
            failure = error.text;
            return false;
        }
    }
    // Reached only when all six tables were created.
    return true;
}

} // namespace kl::test
