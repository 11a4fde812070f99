#include "platform/db/odbc_connection.h"

#include <optional>

#include <QRegularExpression>

#include "platform/db/odbc_session.h"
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

// The database module's entry point, the module loaded by its file name at the first call
// (the programs' RUNPATH names its folder); null, with the reason in `failure`, when it
// cannot be loaded.
NewOdbcSession databaseModule(QString& failure) {
    static QString loadFailure;
    static const NewOdbcSession entry = [] {
        NewOdbcSession found = nullptr;
        LateLibrary library;
        if (library.open(KL_ODBC_MODULE_FILE,
                         u"The database module "_s + QLatin1StringView(KL_ODBC_MODULE_FILE),
                         loadFailure))
            library.resolve(NewOdbcSessionSymbol, found, loadFailure);
        return found;
    }();
    failure = loadFailure;
    return entry;
}

// What a call on the connection's thread hands back; nothing it holds stays shared with it.
struct Outcome {
    bool ok = false;
    DbError error;
};
struct Rows : Outcome {
    QList<DbRow> rows;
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

// Runs `call` with the connection's session on its thread, the session made first when the
// connection has none; a session that cannot be made fails the call as a connection failure.
template <typename Answer, typename Call>
std::optional<Answer> onSession(DedicatedThread& thread, std::atomic<OdbcSession*>& session,
                                Call call) {
    return thread.result([&session, &call] {
        Answer answer;
        if (!session) {
            QString failure;
            if (const NewOdbcSession newSession = databaseModule(failure))
                session = newSession();
            else
                answer.error = {DbErrorKind::ConnectionFailed, {}, failure};
        }
        if (OdbcSession* made = session)
            answer.ok = call(*made, answer);
        return answer;
    });
}

} // namespace

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection() {
    // In a process forked from the one that cancelled, the thread does not exist: its object is
    // left behind, as joining or destroying it would never end.
    if (m_canceller.joinable() && m_thread.hasStarted())
        m_canceller.join();
    else if (m_canceller.joinable())
        (void)new std::thread(std::move(m_canceller));
    if (m_thread.hasStarted())
        m_thread.run([&session = m_session] { delete session.exchange(nullptr); });
}

bool OdbcConnection::open(const QString& connectionText, DbError& error) {
    return settle(onSession<Outcome>(m_thread, m_session,
                                     [text = textForDriver(connectionText)](OdbcSession& session,
                                                                            Outcome& answer) {
                                         return session.open(text, answer.error);
                                     }),
                  error);
}

bool OdbcConnection::isOpen() const {
    if (!m_thread.hasStarted())
        return false;
    return m_thread
        .result([&session = m_session] {
            const OdbcSession* made = session;
            return made && made->isOpen();
        })
        .value_or(false);
}

void OdbcConnection::close() {
    if (m_thread.hasStarted())
        m_thread.run([&session = m_session] {
            if (OdbcSession* made = session)
                made->close();
        });
}

bool OdbcConnection::select(const QString& sql, const QVariantList& values, QList<DbRow>& rows,
                            DbError& error, qsizetype maxRows) {
    ++m_statementCount;
    std::optional<Rows> answer = onSession<Rows>(
        m_thread, m_session, [sql, values, maxRows](OdbcSession& session, Rows& answer) {
            return session.select(sql, values, answer.rows, answer.error, maxRows);
        });
    rows = answer ? std::move(answer->rows) : QList<DbRow>();
    return settle(answer, error);
}

bool OdbcConnection::execute(const QString& sql, const QVariantList& values, qint64& rowsAffected,
                             DbError& error) {
    ++m_statementCount;
    const std::optional<Affected> answer = onSession<Affected>(
        m_thread, m_session, [sql, values](OdbcSession& session, Affected& answer) {
            return session.execute(sql, values, answer.rows, answer.error);
        });
    rowsAffected = answer ? answer->rows : -1;
    return settle(answer, error);
}

bool OdbcConnection::callProcedure(const QString& name, const QStringList& inputs, QVariant& output,
                                   DbError& error) {
    ++m_statementCount;
    const std::optional<Output> answer = onSession<Output>(
        m_thread, m_session, [name, inputs](OdbcSession& session, Output& answer) {
            return session.callProcedure(name, inputs, answer.value, answer.error);
        });
    output = answer ? answer->value : QVariant();
    return settle(answer, error);
}

bool OdbcConnection::beginTransaction(DbError& error) {
    ++m_statementCount;
    return settle(onSession<Outcome>(m_thread, m_session,
                                     [](OdbcSession& session, Outcome& answer) {
                                         return session.beginTransaction(answer.error);
                                     }),
                  error);
}

bool OdbcConnection::commit(DbError& error) {
    ++m_statementCount;
    return settle(onSession<Outcome>(m_thread, m_session,
                                     [](OdbcSession& session, Outcome& answer) {
                                         return session.commit(answer.error);
                                     }),
                  error);
}

void OdbcConnection::rollback() {
    ++m_statementCount;
    m_thread.run([&session = m_session] {
        if (OdbcSession* made = session)
            made->rollback();
    });
}

void OdbcConnection::cancelStatement() {
    OdbcSession* session = m_session;
    if (!m_thread.hasStarted() || !session || m_cancelling.exchange(true))
        return;
    // The thread before has ended, or it would still be cancelling.
    if (m_canceller.joinable())
        m_canceller.join();
    m_canceller = std::thread([session, &cancelling = m_cancelling] {
        session->cancel();
        cancelling = false;
    });
}

} // namespace kl::platform::db
