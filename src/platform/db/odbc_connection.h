#pragma once

#include <atomic>
#include <thread>

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "platform/db/db_error.h"
#include "platform/db/db_row.h"
#include "platform/dedicated_thread.h"

namespace kl::platform::db {

class OdbcSession;

// A value for a connection text ("DSN=<value>;"): in braces, each "}" in it doubled, when it
// holds a ";", a brace or blanks at an end, so that it stays one value and cannot end early
// and add keys of its own. Other values go as they are, since some drivers (SQLite's) do not
// take braces off a value.
QString odbcConnectionValue(const QString& value);

// One connection to an ODBC data source through Qt's ODBC driver (unixODBC underneath).
// Qt's SQL library comes with the database module (odbc_session.h), loaded at the first call of
// any connection; when it cannot be loaded, the open and every statement fail as
// ConnectionFailed and say which file and why. The connection lives on a thread of its own: each
// call (the open, a statement with its rows, the transaction's control) runs there while pending
// events keep running on the caller's thread, which sees one call and one result. In a process
// forked after the connection was first used, the connection is not open and every call fails
// as ConnectionFailed. Every statement takes its values as bound parameters ("?" in the text), so
// no value ever becomes SQL text. Each call returns false with `error` filled when it fails;
// nothing is thrown and nothing is reported here.
class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Opens the connection described by `connectionText`: a data source name alone, or
    // "DSN=...;UID=...;PWD=...;", or a full driver connection text ("Driver=...;..."). An open
    // connection is closed first.
    bool open(const QString& connectionText, DbError& error);
    bool isOpen() const;
    // Closes the connection; closing a closed one does nothing.
    void close();

    // Runs a query and reads its rows forward only: `rows` gets at most `maxRows` of them
    // (all when negative). A database NULL reads as a null value (DbRow::isNull).
    bool select(const QString& sql, const QVariantList& values, QList<DbRow>& rows, DbError& error,
                qsizetype maxRows = -1);
    // Runs a statement that returns no rows; `rowsAffected` is the count the driver gives
    // (-1 when it gives none).
    bool execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                 DbError& error);
    // Calls the stored procedure `name` with the text `inputs` and one text output parameter
    // after them. `output` is the output's value, null when the procedure left it NULL.
    bool callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                       DbError& error);

    // A unit of statements that stands or falls as one.
    bool beginTransaction(DbError& error);
    bool commit(DbError& error);
    // Undoes the unit; failures are ignored, as the connection then rolls back on its own.
    void rollback();

    // Ends the statement under way on the connection's thread, from the thread that waits for
    // it (an event of that wait): the driver is asked to cancel it (SQLCancel), and the call
    // that sent it fails with the driver's words. With nothing under way it does nothing. The
    // request goes from a thread of its own, as a driver manager that serialises every call
    // would hold it until the statement ends; a request still held so is not sent again. A
    // driver may not honour it; the caller learns that only by the statement going on.
    void cancelStatement();

    // Statements sent since the connection was made (transaction control included).
    qint64 statementCount() const { return m_statementCount; }

private:
    mutable platform::DedicatedThread m_thread;
    // Made by the database module on the connection's thread at its first call, and used and
    // deleted only there, but for cancelStatement; a process forked from this one never
    // touches it.
    std::atomic<OdbcSession*> m_session = nullptr;
    // The last cancel request's thread, and whether it is still in the driver.
    std::thread m_canceller;
    std::atomic<bool> m_cancelling = false;
    qint64 m_statementCount = 0;
};

} // namespace kl::platform::db
