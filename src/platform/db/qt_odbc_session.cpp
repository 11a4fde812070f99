// The database module: the only code of the programs that uses Qt's SQL library. It is built
// as a library of its own that OdbcConnection loads when a program first needs a database
// (odbc_session.h), and links Qt and unixODBC alone.

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <mutex>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include "platform/db/odbc_session.h"

namespace kl::platform::db {
namespace {

using namespace Qt::StringLiterals;

const QString DriverName = u"QODBC"_s;
// Characters room is made for in a procedure's text output: the declared size of the
// PeopleSoft procedures' outputs, whose replies grow with the batch or the clock's staff.
constexpr qsizetype ProcedureOutputCapacity = 65000;

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return u"kl_odbc_%1"_s.arg(++counter);
}

// The ODBC statement handle behind `query`, once it is prepared; null when the driver hands out
// none.
SQLHANDLE statementOf(const QSqlQuery& query) {
    const QSqlResult* result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    // The ODBC result hands its statement handle out as a plain pointer.
    if (handle.metaType() != QMetaType::fromType<void*>())
        return nullptr;
    return handle.value<void*>();
}

// The first diagnostic record of the statement handle behind `query`: Qt's driver keeps the
// driver's message but drops the SQLSTATE, which tells a syntax error from the rest.
QString sqlStateOf(const QSqlQuery& query) {
    SQLHANDLE statement = statementOf(query);
    if (!statement)
        return {};
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER nativeCode = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT messageLength = 0;
    const SQLRETURN r = SQLGetDiagRecA(SQL_HANDLE_STMT, statement, 1, state, &nativeCode, message,
                                       sizeof message, &messageLength);
    if (!SQL_SUCCEEDED(r))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(state));
}

QString messageOf(const QSqlError& error) {
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText() : database;
}

bool fail(const QSqlQuery& query, DbError& error) {
    error.sqlState = sqlStateOf(query);
    error.text = messageOf(query.lastError());
    error.kind = errorKindOf(error.sqlState, error.text);
    return false;
}

// The statement under way on a session's thread, for cancel() from another thread: set from
// its prepare to the end of its rows, under the lock that cancel() takes, so a statement is
// never cancelled after its handle was let go.
class RunningStatement {
public:
    class Mark {
    public:
        Mark(RunningStatement& running, const QSqlQuery& query) : m_running(running) {
            const std::lock_guard lock(m_running.m_lock);
            m_running.m_statement = statementOf(query);
        }
        ~Mark() {
            const std::lock_guard lock(m_running.m_lock);
            m_running.m_statement = nullptr;
        }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;

    private:
        RunningStatement& m_running;
    };

    void cancel() {
        const std::lock_guard lock(m_lock);
        if (m_statement)
            SQLCancel(m_statement);
    }

private:
    std::mutex m_lock;
    SQLHANDLE m_statement = nullptr;
};

bool prepare(QSqlQuery& query, const QString& sql, const QVariantList& values, DbError& error) {
    error.clear();
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return fail(query, error);
    for (const QVariant& value : values)
        query.addBindValue(value);
    return true;
}

// The names of the columns of the rows `query` gives.
QStringList columnsOf(const QSqlQuery& query) {
    const QSqlRecord shape = query.record();
    QStringList columns;
    columns.reserve(shape.count());
    for (int i = 0; i < shape.count(); ++i)
        columns.append(shape.fieldName(i));
    return columns;
}

// A connection registered with Qt under a name of its own, on the thread that made it.
class QtOdbcSession final : public OdbcSession {
public:
    QtOdbcSession() : m_name(newConnectionName()) {}
    ~QtOdbcSession() override {
        close();
        QSqlDatabase::removeDatabase(m_name);
    }

    bool open(const QString& textForDriver, DbError& error) override {
        close();
        QSqlDatabase db = database();
        if (!db.isValid())
            return failed(DbErrorKind::ConnectionFailed,
                          u"The ODBC driver of Qt is not installed"_s, error);
        db.setDatabaseName(textForDriver);
        if (!db.open())
            return failed(DbErrorKind::ConnectionFailed, messageOf(db.lastError()), error);
        error.clear();
        return true;
    }

    bool isOpen() const override { return database().isOpen(); }

    void close() override {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }

    bool select(const QString& sql, const QVariantList& values, QList<DbRow>& rows, DbError& error,
                qsizetype maxRows) override {
        rows.clear();
        QSqlQuery query(database());
        if (!prepare(query, sql, values, error))
            return false;
        const RunningStatement::Mark running(m_running, query);
        if (!query.exec())
            return fail(query, error);
        const QStringList columns = columnsOf(query);
        while ((maxRows < 0 || rows.size() < maxRows) && query.next()) {
            QVariantList row;
            row.reserve(columns.size());
            for (qsizetype i = 0; i < columns.size(); ++i)
                row.append(query.value(int(i)));
            rows.append(DbRow(columns, std::move(row)));
        }
        if (query.lastError().isValid())
            return fail(query, error);
        return true;
    }

    bool execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                 DbError& error) override {
        rowsAffected = -1;
        QSqlQuery query(database());
        if (!prepare(query, sql, values, error))
            return false;
        const RunningStatement::Mark running(m_running, query);
        if (!query.exec())
            return fail(query, error);
        rowsAffected = query.numRowsAffected();
        return true;
    }

    bool callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                       DbError& error) override {
        error.clear();
        output = QVariant();
        QStringList marks(inputs.size() + 1, u"?"_s);
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (!query.prepare(u"{call "_s + name + u"("_s + marks.join(u", "_s) + u")}"_s))
            return fail(query, error);
        for (const QString& input : inputs)
            query.addBindValue(input);
        // Qt's driver sizes an output buffer by the text bound in its place.
        query.addBindValue(QString(ProcedureOutputCapacity, QLatin1Char(' ')), QSql::Out);
        const RunningStatement::Mark running(m_running, query);
        if (!query.exec())
            return fail(query, error);
        output = query.boundValue(inputs.size());
        return true;
    }

    bool beginTransaction(DbError& error) override {
        QSqlDatabase db = database();
        if (db.transaction()) {
            error.clear();
            return true;
        }
        return failed(db.isOpen() ? DbErrorKind::Other : DbErrorKind::ConnectionFailed,
                      messageOf(db.lastError()), error);
    }

    bool commit(DbError& error) override {
        QSqlDatabase db = database();
        if (db.commit()) {
            error.clear();
            return true;
        }
        return failed(DbErrorKind::Other, messageOf(db.lastError()), error);
    }

    void rollback() override { database().rollback(); }

    void cancel() override { m_running.cancel(); }

private:
    QSqlDatabase database() const {
        if (!QSqlDatabase::contains(m_name))
            QSqlDatabase::addDatabase(DriverName, m_name);
        return QSqlDatabase::database(m_name, false);
    }

    static bool failed(DbErrorKind kind, const QString& text, DbError& error) {
        error = {kind, {}, text};
        return false;
    }

    const QString m_name;
    RunningStatement m_running;
};

} // namespace
} // namespace kl::platform::db

extern "C" __attribute__((visibility("default"))) kl::platform::db::OdbcSession*
kl_new_odbc_session() {
    return new kl::platform::db::QtOdbcSession();
}
