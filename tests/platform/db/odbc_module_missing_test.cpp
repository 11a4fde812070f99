#include "platform/db/odbc_connection.h"

#include <gtest/gtest.h>

namespace kl::platform::db {
namespace {

using namespace Qt::StringLiterals;

// This binary is built without the search path that leads the programs to the database module,
// as an installation that lost its lib/kestrelink folder would be: every call that needs the
// module fails as a connection failure that names its file and the loader's reason, and the
// program goes on.
TEST(DatabaseModule, AModuleThatCannotBeLoadedFailsEachCallNamingItsFile) {
    const QString expected = QStringLiteral("The database module " KL_ODBC_MODULE_FILE
                                            " could not be loaded: " KL_ODBC_MODULE_FILE ": ");
    OdbcConnection db;
    DbError error;
    EXPECT_FALSE(db.open(u"DSN=Anything"_s, error));
    EXPECT_EQ(error.kind, DbErrorKind::ConnectionFailed);
    EXPECT_TRUE(error.text.startsWith(expected)) << error.text.toStdString();
    EXPECT_FALSE(db.isOpen());

    QList<DbRow> rows;
    error.clear();
    EXPECT_FALSE(db.select(u"SELECT 1"_s, {}, rows, error));
    EXPECT_EQ(error.kind, DbErrorKind::ConnectionFailed);
    EXPECT_TRUE(error.text.startsWith(expected)) << error.text.toStdString();
    db.rollback();
    db.close();
}

} // namespace
} // namespace kl::platform::db
