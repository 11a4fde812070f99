#include "external_db/database_link.h"

#include <gtest/gtest.h>

#include "external_db/worker_logs.h"
#include "external_db_test_database.h"

namespace kl::external_db {
namespace {

using namespace Qt::StringLiterals;

class DatabaseLinkText : public test::EngineDatabase {};

// A password may hold any character: it reaches the driver as the password and nothing else,
// so it can never point the connection at another database. (PostgreSQL's driver reads the
// braces of a value; SQLite's reads none, so it cannot show this.)
TEST_P(DatabaseLinkText, APasswordCannotAddKeysToTheConnection) {
    const QString passwords[] = {
        u"x;Database=postgres"_s,
        u"x};Database=postgres"_s,
        u"x}};Database=postgres;{"_s,
        u" padded "_s,
    };
    WorkerLogs logs(m_app);
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        m_app.ExtDbSettings.ODBC_USER_PASSWORD = password;
        DatabaseLink link(m_app, logs);
        ASSERT_TRUE(link.blnConnectionOpen()) << link.lastError().toStdString();
        QList<platform::db::DbRow> rows;
        platform::db::DbError error;
        EXPECT_TRUE(link.connection()->select(u"SELECT * FROM tblSystemVars"_s, {}, rows, error))
            << error.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseLinkText, ::testing::Values("postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kl::external_db
