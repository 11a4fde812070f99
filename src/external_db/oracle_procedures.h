#pragma once

#include <QString>
#include <QVariant>

namespace kl::external_db {

class DatabaseLink;

// The stored procedures of the PeopleSoft database's Oracle interface. Each takes one text
// and answers with one text in an output parameter.
class OracleProcedures {
public:
    virtual ~OracleProcedures() = default;
    // QVX_GET_CLOCKERS_String: the employees of the clock `clockId`. `reply` is null when the
    // procedure left it Null. False, with `failure`, when the call itself failed.
    virtual bool getClockers(const QString& clockId, QVariant& reply, QString& failure) = 0;
    // QVX_LOAD_CLOCKING_String: one batch of clockings and their statuses, in the same way.
    virtual bool loadClockings(const QString& batch, QVariant& reply, QString& failure) = 0;
};

// The procedures called over the worker's ODBC connection.
class OdbcOracleProcedures final : public OracleProcedures {
public:
    explicit OdbcOracleProcedures(DatabaseLink& link) : m_link(link) {}
    bool getClockers(const QString& clockId, QVariant& reply, QString& failure) override;
    bool loadClockings(const QString& batch, QVariant& reply, QString& failure) override;

private:
    bool call(const QString& name, const QString& input, QVariant& reply, QString& failure);

    DatabaseLink& m_link;
};

} // namespace kl::external_db
