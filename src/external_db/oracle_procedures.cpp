/*
 * Both procedures go through call, which takes the link's current connection and runs the named
 * procedure with the one text as its only parameter.
 */
#include "external_db/oracle_procedures.h"

#include "external_db/database_link.h"

namespace kl::external_db {

using namespace Qt::StringLiterals;

bool OdbcOracleProcedures::getClockers(const QString& clockId, QVariant& reply, QString& failure) {
    return call(u"QVX_GET_CLOCKERS_String"_s, clockId, reply, failure);
}

bool OdbcOracleProcedures::loadClockings(const QString& batch, QVariant& reply, QString& failure) {
    return call(u"QVX_LOAD_CLOCKING_String"_s, batch, reply, failure);
}

bool OdbcOracleProcedures::call(const QString& name, const QString& input, QVariant& reply,
                                QString& failure) {
    // Cleared first, so a failed call never leaves the caller an earlier reply.
    reply.clear();
    platform::db::OdbcConnection* db = m_link.connection();
    if (db == nullptr) {
        failure = u"The database connection is not open"_s;
        return false;
    }
    platform::db::DbError error;
    if (db->callProcedure(name, {input}, reply, error))
        return true;
    // The failure text is the database's own error text.
    failure = error.text;
    return false;
}

} // namespace kl::external_db
