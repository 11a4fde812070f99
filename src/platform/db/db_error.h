#pragma once

#include <QString>

namespace kl::platform::db {

// What kind of failure a database operation met, as far as callers branch on it.
enum class DbErrorKind {
    None,
    // The connection could not be opened, or it was lost (SQLSTATE class "08").
    ConnectionFailed,
    // The statement was refused as bad SQL: SQLSTATE class "42", or a driver that reports only
    // the general state but calls it a syntax error.
    SyntaxError,
    // The data did not suit the table: a value out of range or too long (class "22"), or a
    // key or constraint refused it (class "23").
    DataRejected,
    // Any other failure.
    Other,
};

// A database failure: its kind, the five-character SQLSTATE where the driver gave one, and
// the driver's description.
struct DbError {
    DbErrorKind kind = DbErrorKind::None;
    QString sqlState;
    QString text;

    bool failed() const { return kind != DbErrorKind::None; }
    void clear() { *this = DbError{}; }
};

// The kind that a statement's SQLSTATE and driver message stand for. Defined here, as the
// database module (odbc_session.h), which links none of our libraries, tells the kinds too.
inline DbErrorKind errorKindOf(const QString& sqlState, const QString& message) {
    const QStringView stateClass = QStringView(sqlState).left(2);
    if (stateClass == u"42")
        return DbErrorKind::SyntaxError;
    if (stateClass == u"08")
        return DbErrorKind::ConnectionFailed;
    if (stateClass == u"22" || stateClass == u"23")
        return DbErrorKind::DataRejected;
    // The SQLite driver reports every statement error under the general state; its syntax
    // errors say so in the message.
    const bool generalState = sqlState == u"HY000" || sqlState == u"S1000";
    if (generalState && message.contains(u"syntax error", Qt::CaseInsensitive))
        return DbErrorKind::SyntaxError;
    return DbErrorKind::Other;
}

// `connectionText` for a log line or a window: the value of every password key ("PWD",
// "Password", in any letter case, braced or not) replaced by "****" (withSecretsMasked), so
// neither the password nor its length shows.
QString connectionTextForLog(const QString& connectionText);

} // namespace kl::platform::db
