#pragma once

#include <QString>
#include <QVariantList>

namespace kl::external_db {

// The database kinds the engine probe tells apart.
inline const QString AccessDatabase = QStringLiteral("MS Access Database");
inline const QString SqlServerDatabase = QStringLiteral("MS SQL Server Database");

// `text` as the inside of an SQL text literal: every apostrophe doubled. Every other
// character, the double quote included, stays as it is.
QString strDBTextSet(const QString& text);

// A date or date and time as the literal of `databaseType`: "'yyyy-MM-dd HH:mm:ss'" for
// SQL Server; for Access "CDate('...')" in the first of its literal forms ("d-MMM h:mm:ss",
// "dd-MMM-yyyy", "dd-MMM-yyyy h:mm", "dd-MMM-yyyy h:mm:ss", "dd/MM/yy", "h:mm:ss", "h:mm")
// that gives back `text` exactly; empty when none does or the kind is neither.
QString funcDateConversion(const QString& text, const QString& databaseType);

// A statement with bound values ("?") as a person reads it in a log: each value written as
// the literal the database kind would take. Statements are never run in this form.
QString statementForLog(const QString& sql, const QVariantList& values,
                        const QString& databaseType);

} // namespace kl::external_db
