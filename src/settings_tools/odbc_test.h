#pragma once

#include <QString>

namespace kl::state {
struct AppContext;
}

namespace kl::settings_tools {

// The connection text of the ODBC test: "DSN=<dsn>;UId=<user>;Pwd=<password>;", each value
// braced where it needs it (odbcConnectionValue), so a ";" typed into a box stays part of its
// value instead of adding a key; an empty value stays empty (";Pwd=;").
QString odbcTestConnectionText(const QString& dsn, const QString& user, const QString& password);

// "Test Connection": opens and closes a connection to the data source in the boxes and says
// how it went: "Enter Valid DSN Details" without a data source (nothing is tried), "Connection
// is Successful", or "Connection is Failure" with the driver's message, which also goes to the
// error log (the password masked).
void testOdbcConnection(state::AppContext& app, const QString& dsn, const QString& user,
                        const QString& password);

} // namespace kl::settings_tools
