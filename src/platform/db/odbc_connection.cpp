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

} // namespace

OdbcConnection::OdbcConnection() : m_name(newConnectionName()) {
    QSqlDatabase::addDatabase(DriverName, m_name);
}

OdbcConnection::~OdbcConnection() {
    close();
    QSqlDatabase::removeDatabase(m_name);
}

bool OdbcConnection::open(const QString& connectionText, DbError& error) {
    error.clear();
    close();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid()) {
        error = {DbErrorKind::ConnectionFailed, {}, u"The ODBC driver of Qt is not installed"_s};
        return false;
    }
    db.setDatabaseName(textForDriver(connectionText));
    if (db.open())
        return true;
    error = {DbErrorKind::ConnectionFailed, {}, messageOf(db.lastError())};
    return false;
}

bool OdbcConnection::isOpen() const {
    return QSqlDatabase::database(m_name, false).isOpen();
}

void OdbcConnection::close() {
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
}

bool OdbcConnection::select(const QString& sql, const QVariantList& values, QList<QSqlRecord>& rows,
                            DbError& error, qsizetype maxRows) {
    rows.clear();
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    ++m_statementCount;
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

bool OdbcConnection::execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                             DbError& error) {
    rowsAffected = -1;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    ++m_statementCount;
    if (!run(query, sql, values, error))
        return false;
    rowsAffected = query.numRowsAffected();
    return true;
}

bool OdbcConnection::callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                                   DbError& error) {
    output.clear();
    error.clear();
    QStringList marks(inputs.size() + 1, u"?"_s);
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.setForwardOnly(true);
    ++m_statementCount;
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

bool OdbcConnection::beginTransaction(DbError& error) {
    error.clear();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    ++m_statementCount;
    if (db.transaction())
        return true;
    error.text = messageOf(db.lastError());
    error.kind = isOpen() ? DbErrorKind::Other : DbErrorKind::ConnectionFailed;
    return false;
}

bool OdbcConnection::commit(DbError& error) {
    error.clear();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    ++m_statementCount;
    if (db.commit())
        return true;
    error.text = messageOf(db.lastError());
    error.kind = DbErrorKind::Other;
    return false;
}

void OdbcConnection::rollback() {
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    ++m_statementCount;
    db.rollback();
}

} // namespace kl::platform::db
