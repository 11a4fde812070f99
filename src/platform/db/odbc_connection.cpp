#include "platform/db/odbc_connection.h"

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <optional>

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include "platform/late_library.h"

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

// unixODBC's diagnostic call, looked up when first needed: by then a statement has run through
// Qt's ODBC driver, which brought the library into the process, and a run that never reaches a
// database does not load it at its start. Null when it cannot be found.
decltype(&SQLGetDiagRecA) diagnosticRecordCall() {
    static const auto found = [] {
        decltype(&SQLGetDiagRecA) call = nullptr;
        LateLibrary library;
        QString failure;
        if (library.open("libodbc.so.2", u"libodbc"_s, failure))
            library.resolve("SQLGetDiagRecA", call, failure);
        return call;
    }();
    return found;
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
    const auto diagnosticRecord = diagnosticRecordCall();
    if (!statement || !diagnosticRecord)
        return {};
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER nativeCode = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT messageLength = 0;
    const SQLRETURN r = diagnosticRecord(SQL_HANDLE_STMT, statement, 1, state, &nativeCode, message,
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

// What a call on the connection's thread hands back; nothing it holds stays shared with it.
struct Outcome {
    bool ok = false;
    DbError error;
};
struct Rows : Outcome {
    QList<QSqlRecord> rows;
};
struct Affected : Outcome {
    qint64 rows = -1;
};
struct Output : Outcome {
    QVariant value;
};

// The answer for a call that a process forked from the connection's own made: the connection
// and its thread exist only in the process that opened it.
const DbError InheritedConnection{
    DbErrorKind::ConnectionFailed, {}, u"The connection belongs to the process that opened it"_s};

// Hands the outcome of a call to the caller's `error`; true when the call succeeded.
template <typename Answer> bool settle(const std::optional<Answer>& answer, DbError& error) {
    error = answer ? answer->error : InheritedConnection;
    return answer && answer->ok;
}

// The functions below run on the connection's thread, the one that registered it with Qt.

QSqlDatabase connectionNamed(const QString& name) {
    if (!QSqlDatabase::contains(name))
        QSqlDatabase::addDatabase(DriverName, name);
    return QSqlDatabase::database(name, false);
}

void closeOn(const QString& name) {
    QSqlDatabase db = connectionNamed(name);
    if (db.isOpen())
        db.close();
}

Outcome openOn(const QString& name, const QString& textForDriver) {
    closeOn(name);
    QSqlDatabase db = connectionNamed(name);
    if (!db.isValid())
        return {false,
                {DbErrorKind::ConnectionFailed, {}, u"The ODBC driver of Qt is not installed"_s}};
    db.setDatabaseName(textForDriver);
    if (db.open())
        return {true, {}};
    return {false, {DbErrorKind::ConnectionFailed, {}, messageOf(db.lastError())}};
}

Rows selectOn(const QString& name, const QString& sql, const QVariantList& values,
              qsizetype maxRows) {
    Rows answer;
    QSqlQuery query(connectionNamed(name));
    if (!run(query, sql, values, answer.error))
        return answer;
    while ((maxRows < 0 || answer.rows.size() < maxRows) && query.next())
        answer.rows.append(query.record());
    if (query.lastError().isValid()) {
        fail(query, answer.error);
        return answer;
    }
    answer.ok = true;
    return answer;
}

Affected executeOn(const QString& name, const QString& sql, const QVariantList& values) {
    Affected answer;
    QSqlQuery query(connectionNamed(name));
    if (!run(query, sql, values, answer.error))
        return answer;
    answer.rows = query.numRowsAffected();
    answer.ok = true;
    return answer;
}

Output callOn(const QString& name, const QString& procedure, const QStringList& inputs) {
    Output answer;
    QStringList marks(inputs.size() + 1, u"?"_s);
    QSqlQuery query(connectionNamed(name));
    query.setForwardOnly(true);
    if (!query.prepare(u"{call "_s + procedure + u"("_s + marks.join(u", "_s) + u")}"_s)) {
        fail(query, answer.error);
        return answer;
    }
    for (const QString& input : inputs)
        query.addBindValue(input);
    // Qt's driver sizes an output buffer by the text bound in its place.
    query.addBindValue(QString(ProcedureOutputCapacity, QLatin1Char(' ')), QSql::Out);
    if (!query.exec()) {
        fail(query, answer.error);
        return answer;
    }
    answer.value = query.boundValue(inputs.size());
    answer.ok = true;
    return answer;
}

Outcome beginOn(const QString& name) {
    QSqlDatabase db = connectionNamed(name);
    if (db.transaction())
        return {true, {}};
    return {false,
            {db.isOpen() ? DbErrorKind::Other : DbErrorKind::ConnectionFailed,
             {},
             messageOf(db.lastError())}};
}

Outcome commitOn(const QString& name) {
    QSqlDatabase db = connectionNamed(name);
    if (db.commit())
        return {true, {}};
    return {false, {DbErrorKind::Other, {}, messageOf(db.lastError())}};
}

} // namespace

OdbcConnection::OdbcConnection() : m_name(newConnectionName()) {}

OdbcConnection::~OdbcConnection() {
    if (!m_thread.hasStarted())
        return;
    m_thread.run([name = m_name] {
        closeOn(name);
        QSqlDatabase::removeDatabase(name);
    });
}

bool OdbcConnection::open(const QString& connectionText, DbError& error) {
    return settle(m_thread.result([name = m_name, text = textForDriver(connectionText)] {
        return openOn(name, text);
    }),
                  error);
}

bool OdbcConnection::isOpen() const {
    if (!m_thread.hasStarted())
        return false;
    return m_thread.result([name = m_name] { return connectionNamed(name).isOpen(); })
        .value_or(false);
}

void OdbcConnection::close() {
    if (m_thread.hasStarted())
        m_thread.run([name = m_name] { closeOn(name); });
}

bool OdbcConnection::select(const QString& sql, const QVariantList& values, QList<QSqlRecord>& rows,
                            DbError& error, qsizetype maxRows) {
    ++m_statementCount;
    std::optional<Rows> answer = m_thread.result(
        [name = m_name, sql, values, maxRows] { return selectOn(name, sql, values, maxRows); });
    rows = answer ? std::move(answer->rows) : QList<QSqlRecord>();
    return settle(answer, error);
}

bool OdbcConnection::execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                             DbError& error) {
    ++m_statementCount;
    const std::optional<Affected> answer =
        m_thread.result([name = m_name, sql, values] { return executeOn(name, sql, values); });
    rowsAffected = answer ? answer->rows : -1;
    return settle(answer, error);
}

bool OdbcConnection::callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                                   DbError& error) {
    ++m_statementCount;
    const std::optional<Output> answer = m_thread.result(
        [connection = m_name, name, inputs] { return callOn(connection, name, inputs); });
    output = answer ? answer->value : QVariant();
    return settle(answer, error);
}

bool OdbcConnection::beginTransaction(DbError& error) {
    ++m_statementCount;
    return settle(m_thread.result([name = m_name] { return beginOn(name); }), error);
}

bool OdbcConnection::commit(DbError& error) {
    ++m_statementCount;
    return settle(m_thread.result([name = m_name] { return commitOn(name); }), error);
}

void OdbcConnection::rollback() {
    ++m_statementCount;
    m_thread.run([name = m_name] { connectionNamed(name).rollback(); });
}

} // namespace kl::platform::db
