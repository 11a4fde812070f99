#include "platform/db/odbc_connection.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include "platform/event_pump.h"

namespace kl::platform::db {

QString odbcConnectionValue(const QString& value) {
    static const QRegularExpression NeedsBraces(QStringLiteral("[;{}]|^\\s|\\s$"));
    if (!value.contains(NeedsBraces))
        return value;
    return QLatin1Char('{') + QString(value).replace(QStringLiteral("}"), QStringLiteral("}}")) +
           QLatin1Char('}');
}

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

// Qt's driver takes a text with "DRIVER=" or "SERVER=" as a full connection text, and puts
// "DSN=" in front of anything else; a text that names its data source with "DSN=" must
// therefore lose that key, or the driver would look for a source called "DSN=...".
QString textForDriver(const QString& connectionText) {
    const QString text = connectionText.trimmed();
    if (text.contains(u"DRIVER="_s, Qt::CaseInsensitive) ||
        text.contains(u"SERVER="_s, Qt::CaseInsensitive))
        return text;
    if (text.startsWith(u"DSN="_s, Qt::CaseInsensitive))
        return text.mid(4);
    return text;
}

// The first diagnostic record of the statement handle behind `query`: Qt's driver keeps the
// driver's message but drops the SQLSTATE, which tells a syntax error from the rest.
QString sqlStateOf(const QSqlQuery& query) {
    const QSqlResult* result = query.result();
    if (!result)
        return {};
    const QVariant handle = result->handle();
    // The ODBC result hands its statement handle out as a plain pointer.
    if (handle.metaType() != QMetaType::fromType<void*>())
        return {};
    SQLHANDLE statement = handle.value<void*>();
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

void fail(const QSqlQuery& query, DbError& error) {
    error.sqlState = sqlStateOf(query);
    error.text = messageOf(query.lastError());
    error.kind = errorKindOf(error.sqlState, error.text);
}

bool run(QSqlQuery& query, const QString& sql, const QVariantList& values, DbError& error) {
    error.clear();
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        fail(query, error);
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        fail(query, error);
        return false;
    }
    return true;
}

// What a call hands back from the connection's thread.
template <typename Value> struct Outcome {
    bool ok = false;
    Value value{};
    DbError error;
};

void close(const QString& name) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen())
        db.close();
}

DbError openConnection(const QString& name, const QString& textForDriver) {
    close(name);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isValid())
        return {DbErrorKind::ConnectionFailed, {}, u"The ODBC driver of Qt is not installed"_s};
    db.setDatabaseName(textForDriver);
    if (db.open())
        return {};
    return {DbErrorKind::ConnectionFailed, {}, messageOf(db.lastError())};
}

bool selectRows(const QString& name, const QString& sql, const QVariantList& values,
                QList<QSqlRecord>& rows, DbError& error, qsizetype maxRows) {
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!run(query, sql, values, error))
        return false;
    while ((maxRows < 0 || rows.size() < maxRows) && query.next())
        rows.append(query.record());
    if (query.lastError().isValid()) {
        fail(query, error);
        return false;
    }
    return true;
}

bool executeStatement(const QString& name, const QString& sql, const QVariantList& values,
                      qint64& rowsAffected, DbError& error) {
    rowsAffected = -1;
    QSqlQuery query(QSqlDatabase::database(name, false));
    if (!run(query, sql, values, error))
        return false;
    rowsAffected = query.numRowsAffected();
    return true;
}

bool callStoredProcedure(const QString& connection, const QString& name, const QStringList& inputs,
                         QVariant& output, DbError& error) {
    QStringList marks(inputs.size() + 1, u"?"_s);
    QSqlQuery query(QSqlDatabase::database(connection, false));
    query.setForwardOnly(true);
    if (!query.prepare(u"{call "_s + name + u"("_s + marks.join(u", "_s) + u")}"_s)) {
        fail(query, error);
        return false;
    }
    for (const QString& input : inputs)
        query.addBindValue(input);
    // Qt's driver sizes an output buffer by the text bound in its place.
    query.addBindValue(QString(ProcedureOutputCapacity, QLatin1Char(' ')), QSql::Out);
    if (!query.exec()) {
        fail(query, error);
        return false;
    }
    output = query.boundValue(inputs.size());
    return true;
}

} // namespace

OdbcConnection::OdbcConnection()
    : m_thread(std::make_unique<WorkerThread>()), m_name(newConnectionName()) {
    onOwnThread([name = m_name] { QSqlDatabase::addDatabase(DriverName, name); });
}

OdbcConnection::~OdbcConnection() {
    onOwnThread([name = m_name] {
        db::close(name);
        QSqlDatabase::removeDatabase(name);
    });
}

void OdbcConnection::onOwnThread(const std::function<void()>& work) const {
    m_thread->run(work);
}

bool OdbcConnection::open(const QString& connectionText, DbError& error) {
    DbError outcome;
    onOwnThread([&outcome, name = m_name, text = textForDriver(connectionText)] {
        outcome = openConnection(name, text);
    });
    error = outcome;
    return !error.failed();
}

bool OdbcConnection::isOpen() const {
    bool open = false;
    onOwnThread([&open, name = m_name] { open = QSqlDatabase::database(name, false).isOpen(); });
    return open;
}

void OdbcConnection::close() {
    onOwnThread([name = m_name] { db::close(name); });
}

bool OdbcConnection::select(const QString& sql, const QVariantList& values, QList<QSqlRecord>& rows,
                            DbError& error, qsizetype maxRows) {
    ++m_statementCount;
    Outcome<QList<QSqlRecord>> outcome;
    onOwnThread([&outcome, name = m_name, sql, values, maxRows] {
        outcome.ok = selectRows(name, sql, values, outcome.value, outcome.error, maxRows);
    });
    rows = outcome.value;
    error = outcome.error;
    return outcome.ok;
}

bool OdbcConnection::execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                             DbError& error) {
    ++m_statementCount;
    Outcome<qint64> outcome;
    onOwnThread([&outcome, name = m_name, sql, values] {
        outcome.ok = executeStatement(name, sql, values, outcome.value, outcome.error);
    });
    rowsAffected = outcome.value;
    error = outcome.error;
    return outcome.ok;
}

bool OdbcConnection::callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                                   DbError& error) {
    ++m_statementCount;
    Outcome<QVariant> outcome;
    onOwnThread([&outcome, connection = m_name, name, inputs] {
        outcome.ok = callStoredProcedure(connection, name, inputs, outcome.value, outcome.error);
    });
    output = outcome.value;
    error = outcome.error;
    return outcome.ok;
}

bool OdbcConnection::beginTransaction(DbError& error) {
    ++m_statementCount;
    Outcome<bool> outcome;
    onOwnThread([&outcome, name = m_name] {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        outcome.ok = db.transaction();
        if (!outcome.ok) {
            outcome.error.text = messageOf(db.lastError());
            outcome.error.kind = db.isOpen() ? DbErrorKind::Other : DbErrorKind::ConnectionFailed;
        }
    });
    error = outcome.error;
    return outcome.ok;
}

bool OdbcConnection::commit(DbError& error) {
    ++m_statementCount;
    Outcome<bool> outcome;
    onOwnThread([&outcome, name = m_name] {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        outcome.ok = db.commit();
        if (!outcome.ok) {
            outcome.error.text = messageOf(db.lastError());
            outcome.error.kind = DbErrorKind::Other;
        }
    });
    error = outcome.error;
    return outcome.ok;
}

void OdbcConnection::rollback() {
    ++m_statementCount;
    onOwnThread([name = m_name] { QSqlDatabase::database(name, false).rollback(); });
}

} // namespace kl::platform::db
