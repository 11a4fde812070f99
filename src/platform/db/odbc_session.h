#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "platform/db/db_error.h"
#include "platform/db/db_row.h"

namespace kl::platform::db {

// One connection through Qt's ODBC driver, as the database module makes it. Qt's SQL library
// and its driver are loaded with the module, when a program first needs a database, rather
// than at every start: the program reaches them only through this interface, and
// OdbcConnection (odbc_connection.h) runs it on a thread of its own. A session is used and
// deleted only on the thread that made it. The calls keep the contracts OdbcConnection states.
class OdbcSession {
public:
    virtual ~OdbcSession() = default;

    // Opens the connection for a text as Qt's driver takes it; an open connection is closed
    // first.
    virtual bool open(const QString& textForDriver, DbError& error) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    virtual bool select(const QString& sql, const QVariantList& values, QList<DbRow>& rows,
                        DbError& error, qsizetype maxRows) = 0;
    virtual bool execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                         DbError& error) = 0;
    virtual bool callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                               DbError& error) = 0;

    // Asks the driver to end the statement under way on the session's thread (SQLCancel): the
    // one call made from another thread, while that statement runs. Nothing under way, nothing
    // done; the statement ended fails with the driver's words.
    virtual void cancel() = 0;

    virtual bool beginTransaction(DbError& error) = 0;
    virtual bool commit(DbError& error) = 0;
    virtual void rollback() = 0;
};

// The module's one entry point, by this name: a new session, not yet open.
using NewOdbcSession = OdbcSession* (*)();
inline constexpr const char* NewOdbcSessionSymbol = "kl_new_odbc_session";

} // namespace kl::platform::db
