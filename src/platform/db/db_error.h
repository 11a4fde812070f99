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

// The kind that a statement's SQLSTATE and driver message stand for.
DbErrorKind errorKindOf(const QString& sqlState, const QString& message);

// `connectionText` for a log line or a window: the value of every password key ("PWD",
// "Password", in any letter case, braced or not) replaced by "****" (withSecretsMasked), so
// neither the password nor its length shows.
QString connectionTextForLog(const QString& connectionText);

} // namespace kl::platform::db
