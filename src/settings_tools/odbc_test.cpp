/*
 * Builds an ODBC connection string from the settings window's data source, user and password
 * boxes, tries it once and reports the outcome in a message box.
 */
#include "settings_tools/odbc_test.h"

#include "platform/db/db_error.h"
#include "platform/db/odbc_connection.h"
#include "platform/dialogs.h"
#include "state/app_context.h"

namespace kl::settings_tools {

using namespace Qt::StringLiterals;
namespace Style = platform::MsgBoxStyle;

namespace {

const QString Title = u"Kestrelink"_s;

} // namespace

QString odbcTestConnectionText(const QString& dsn, const QString& user, const QString& password) {
    using platform::db::odbcConnectionValue;
    return u"DSN="_s + odbcConnectionValue(dsn) + u";UId="_s + odbcConnectionValue(user) +
           u";Pwd="_s + odbcConnectionValue(password) + u';';
}

void testOdbcConnection(state::AppContext& app, const QString& dsn, const QString& user,
                        const QString& password) {
    // Only the data source is required, and it is not trimmed, so blanks alone are tried; an empty
    // user or password still gets an attempt.
    if (dsn.isEmpty()) {
        platform::dialogs().messageBox(u"Enter Valid DSN Details"_s,
                                       Style::OkOnly | Style::Information, Title);
        return;
    }
    platform::db::OdbcConnection connection;
    platform::db::DbError error;
    if (connection.open(odbcTestConnectionText(dsn, user, password), error)) {
        platform::dialogs().messageBox(u"Connection is Successful"_s,
                                       Style::OkOnly | Style::Information, Title);
        // The connection exists only to prove it can be opened, so it is closed at once.
        connection.close();
        return;
    }
    // A failure is logged with the settings window's and the Test Connection handler's names and
    // the driver's text before the box shows that text.
    app.reporter.subReportError(false, u"frmApplicationSettings"_s, u"cmdTestConnection_Click"_s,
                                u"ODBC"_s, 0, error.text);
    platform::dialogs().messageBox(u"Connection is Failure\r\n"_s + error.text, Style::OkOnly,
                                   Title);
}

} // namespace kl::settings_tools
