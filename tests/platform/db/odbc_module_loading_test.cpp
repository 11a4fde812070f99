#include "platform/db/odbc_connection.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/odbc_sources.h"

namespace kl::platform::db {
namespace {

using namespace Qt::StringLiterals;

// True when a file of the name `file` (its name without the version after ".so") is mapped
// into this process.
bool mapped(const QString& file) {
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    return QString::fromLocal8Bit(maps.readAll()).contains(u'/' + file);
}

// Qt's SQL library, the database module and unixODBC come into the process with the first
// connection, not with the program: each test of this binary runs in a process of its own.
TEST(DatabaseModule, TheSqlLibrariesAreLoadedWithTheFirstConnection) {
    const QString late[] = {u"libQt6Sql.so"_s, QStringLiteral(KL_ODBC_MODULE_FILE),
                            u"libodbc.so"_s};
    for (const QString& file : late)
        EXPECT_FALSE(mapped(file)) << file.toStdString() << " mapped at the start";

    QTemporaryDir dir;
    test::OdbcSources::shared().addSqlite(u"KLLATE"_s, dir.filePath(u"late.db"_s));
    OdbcConnection db;
    EXPECT_FALSE(db.isOpen());
    for (const QString& file : late)
        EXPECT_FALSE(mapped(file)) << file.toStdString() << " mapped before the open";
    DbError error;
    ASSERT_TRUE(db.open(u"DSN=KLLATE"_s, error)) << error.text.toStdString();
    QList<DbRow> rows;
    ASSERT_TRUE(db.select(u"SELECT 7 AS n"_s, {}, rows, error)) << error.text.toStdString();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(u"N"_s).toInt(), 7);
    for (const QString& file : late)
        EXPECT_TRUE(mapped(file)) << file.toStdString() << " not mapped after the open";
}

} // namespace
} // namespace kl::platform::db
