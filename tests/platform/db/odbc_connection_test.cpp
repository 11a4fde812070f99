/*
 * Tests the ODBC layer: masking passwords in connection text for logs, sorting errors by SQLSTATE,
 * and looking up columns in a result row. It also runs one set of statement checks against a
 * PostgreSQL server and a SQLite file, each reached through its own data source. Every
 * parameterised test gets a fresh database and source name from a shared counter, with a table t
 * created in SetUp. Later tests cover an unknown source and a stored procedure's output parameter.
 */
#include "platform/db/odbc_connection.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>

#include "support/odbc_sources.h"
#include "support/postgres_cluster.h"

namespace kl::platform::db {
namespace {

using namespace Qt::StringLiterals;

TEST(ConnectionTextForLog, MasksEveryPasswordKeyWhateverItsCase) {
    struct Case {
        const char* name;
        QString text;
        QString logged;
    };
    // Only the value of a password key is replaced, up to the next ';' or the closing brace of a
    // braced value. With "Password = s3;cr" only " s3" goes, so ";cr" stays. "PWD" inside a value
    // such as MyPWDStore is not a key and is left alone.
    const Case cases[] = {
        {"Upper", u"DSN=Site;UID=sa;PWD=secret;"_s, u"DSN=Site;UID=sa;PWD=****;"_s},
        {"Mixed", u"Dsn=Site;Pwd=secret"_s, u"Dsn=Site;Pwd=****"_s},
        {"LongKey", u"Driver={X};Password = s3;cr;Server=h"_s,
         u"Driver={X};Password =****;cr;Server=h"_s},
        {"Braced", u"Driver={X};PWD={a;b};UID=u"_s, u"Driver={X};PWD=****;UID=u"_s},
        {"First", u"pwd=abc;DSN=x"_s, u"pwd=****;DSN=x"_s},
        {"NoPassword", u"DSN=Site;UID=sa"_s, u"DSN=Site;UID=sa"_s},
        {"NotAKey", u"DSN=MyPWDStore;UID=u"_s, u"DSN=MyPWDStore;UID=u"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(connectionTextForLog(c.text), c.logged);
    }
}

// Class 42 reads as a syntax error, 08 as a lost connection, and 22 and 23 as rejected data. The
// message text counts here only under S1000; with HY000 or no state, even "syntax error" reads as
// Other.
TEST(DbErrorKind, FollowsTheSqlStateClass) {
    EXPECT_EQ(errorKindOf(u"42883"_s, u"function isnull does not exist"_s),
              DbErrorKind::SyntaxError);
    EXPECT_EQ(errorKindOf(u"42601"_s, QString()), DbErrorKind::SyntaxError);
    EXPECT_EQ(errorKindOf(u"08S01"_s, QString()), DbErrorKind::ConnectionFailed);
    EXPECT_EQ(errorKindOf(u"23505"_s, QString()), DbErrorKind::DataRejected);
    EXPECT_EQ(errorKindOf(u"22001"_s, QString()), DbErrorKind::DataRejected);
    EXPECT_EQ(errorKindOf(u"S1000"_s, u"near \"ISNULL\": syntax error (1)"_s),
              DbErrorKind::SyntaxError);
    EXPECT_EQ(errorKindOf(u"HY000"_s, u"no such table: t"_s), DbErrorKind::Other);
    EXPECT_EQ(errorKindOf(QString(), u"syntax error"_s), DbErrorKind::Other);
}

// A column is found as a query's record finds a field: by its name in any letter case, the
// first of two that share it; one that is not there reads as an invalid value and as NULL.
TEST(DbRow, FindsAColumnByItsNameInAnyLetterCase) {
    // Columns 0 and 2 share a name in different case. Column 3 holds a typed null int.
    const DbRow row({u"lngEmployeeId"_s, u"Stra\u00dfe"_s, u"LNGEMPLOYEEID"_s, u"n"_s},
                    {7, u"x"_s, 8, QVariant(QMetaType(QMetaType::Int))});
    struct Case {
        QString name;
        QVariant value;
        bool null;
    };
    // Names are matched letter by letter in any case, so ẞ matches ß but "SS" does not. A missing
    // or empty name reads as an invalid value and as null, and so does the null int column.
    const Case cases[] = {
        {u"lngEmployeeId"_s, 7, false},
        {u"LngEmployeeID"_s, 7, false},
        {u"STRASSE"_s, QVariant(), true},
        {u"STRA\u1e9eE"_s, u"x"_s, false},
        {u"n"_s, QVariant(QMetaType(QMetaType::Int)), true},
        {u"missing"_s, QVariant(), true},
        {QString(), QVariant(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(row.value(c.name), c.value);
        EXPECT_EQ(row.isNull(c.name), c.null);
    }
    // Of the two columns with the same name, the first (7) wins. Index 2 still reaches the second
    // (8), and index 4 is out of range, so it reads as null.
    EXPECT_EQ(row.value(QLatin1StringView("LNGEMPLOYEEID")), 7);
    EXPECT_EQ(row.value(2), 8);
    EXPECT_TRUE(row.isNull(4));
}

// The same checks on both engines the program is tested with: a PostgreSQL server and the
// SQLite driver, each reached by data source name.
class OdbcEngines : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const QString engine = QString::fromLatin1(GetParam());
        if (engine == u"postgres"_s) {
            QString failure;
            PostgresCluster* cluster = test::PostgresCluster::shared(failure);
            ASSERT_NE(cluster, nullptr) << failure.toStdString();
            // Both engines raise the counter before source() is used, so every test gets its own
            // database, data source name and SQLite file.
            ++s_databases;
            ASSERT_TRUE(cluster->createDatabase(u"conn"_s + QString::number(s_databases), failure))
                << failure.toStdString();
            m_sources.addPostgres(source(), cluster->socketFolder(),
                                  u"conn"_s + QString::number(s_databases),
                                  PostgresCluster::userName());
        } else {
            ++s_databases;
            m_sources.addSqlite(source(), m_dir.filePath(u"site.db"_s));
        }
        DbError error;
        // The password is empty, and the source name alone picks the engine.
        ASSERT_TRUE(m_db.open(u"DSN="_s + source() + u";UID=kl;PWD=;"_s, error))
            << error.text.toStdString();
        qint64 rows = 0;
        ASSERT_TRUE(m_db.execute(u"CREATE TABLE t (name varchar(40), at timestamp, n integer)"_s,
                                 {}, rows, error))
            << error.text.toStdString();
    }

    using PostgresCluster = test::PostgresCluster;
    static QString source() { return u"KLDB"_s + QString::number(s_databases); }
    // Shared by every fixture instance. source() reads it, so it is only meaningful after the
    // increment in SetUp.
    static inline int s_databases = 0;
    QTemporaryDir m_dir;
    test::OdbcSources& m_sources = test::OdbcSources::shared();
    OdbcConnection m_db;
};

TEST_P(OdbcEngines, BoundValuesArriveAsWrittenAndNullsReadAsNull) {
    const QDateTime at(QDate(2024, 3, 5), QTime(8, 30));
    DbError error;
    qint64 rows = 0;
    // The quotes, semicolon and DROP travel as a bound parameter. They must come back unchanged,
    // and table t must still be there for the select that follows.
    ASSERT_TRUE(m_db.execute(
        u"INSERT INTO t (name, at, n) VALUES (?, ?, ?)"_s,
        {u"O'Brien \"Jr\"; DROP TABLE t"_s, at, QVariant(QMetaType(QMetaType::Int))}, rows, error))
        << error.text.toStdString();
    EXPECT_EQ(rows, 1);
    QList<DbRow> found;
    ASSERT_TRUE(m_db.select(u"SELECT name, n FROM t WHERE at = ?"_s, {at}, found, error));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value(u"name"_s).toString(), u"O'Brien \"Jr\"; DROP TABLE t"_s);
    EXPECT_TRUE(found[0].isNull(u"n"_s));
    // An update that matches no row still succeeds, with a row count of 0.
    ASSERT_TRUE(
        m_db.execute(u"UPDATE t SET n = ? WHERE name = ?"_s, {7, u"nobody"_s}, rows, error));
    EXPECT_EQ(rows, 0);
}

TEST_P(OdbcEngines, ReadsForwardOnlyUpToTheLimit) {
    DbError error;
    qint64 rows = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_db.execute(u"INSERT INTO t (n) VALUES (?)"_s, {i}, rows, error));
    QList<DbRow> found;
    // The last argument caps the rows read at 1. Of the three rows, only n = 0 comes back.
    ASSERT_TRUE(m_db.select(u"SELECT n FROM t ORDER BY n"_s, {}, found, error, 1));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value(0).toInt(), 0);
}

TEST_P(OdbcEngines, ASyntaxErrorIsToldApart) {
    QList<DbRow> found;
    DbError error;
    // The one-argument ISNULL call must be classed as a syntax error on both engines. A missing
    // table only has to give some error, since the kind it gets can differ, as HY000 "no such
    // table" reads as Other above.
    EXPECT_FALSE(
        m_db.select(u"SELECT name FROM t WHERE ISNULL(name) AND name = 'x'"_s, {}, found, error));
    EXPECT_EQ(error.kind, DbErrorKind::SyntaxError) << "[" << error.sqlState.toStdString() << "]";
    EXPECT_FALSE(m_db.select(u"SELECT name FROM missing_table"_s, {}, found, error));
    EXPECT_NE(error.kind, DbErrorKind::None);
}

TEST_P(OdbcEngines, ATransactionRolledBackLeavesNothing) {
    DbError error;
    qint64 rows = 0;
    ASSERT_TRUE(m_db.beginTransaction(error)) << error.text.toStdString();
    ASSERT_TRUE(m_db.execute(u"INSERT INTO t (n) VALUES (?)"_s, {1}, rows, error));
    // The insert made inside the transaction must be gone after rollback.
    m_db.rollback();
    QList<DbRow> found;
    ASSERT_TRUE(m_db.select(u"SELECT n FROM t"_s, {}, found, error));
    EXPECT_TRUE(found.isEmpty());
}

// A statement the engine takes a while over runs off this thread: a timer posted before it
// fires while it is under way, and its answer still comes back to the caller.
TEST_P(OdbcEngines, EventsKeepRunningWhileAStatementIsUnderWay) {
    const bool postgres = QString::fromLatin1(GetParam()) == u"postgres"_s;
    // Both queries return 7. PostgreSQL returns it after sleeping two seconds, and SQLite counts
    // 3000000 rows and divides by 428571 (428571 × 7 = 2999997).
    const QString slow = postgres
                             ? u"SELECT 7 FROM (SELECT pg_sleep(2)) AS pause"_s
                             : u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                               u"WHERE x < 3000000) SELECT count(*) / 428571 FROM c"_s;
    bool fired = false;
    // A zero-delay timer fires only when the event loop runs, so fired can only be true if select
    // let events run while it waited.
    QTimer::singleShot(0, [&fired] { fired = true; });
    QList<DbRow> found;
    DbError error;
    ASSERT_TRUE(m_db.select(slow, {}, found, error)) << error.text.toStdString();
    EXPECT_TRUE(fired);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].value(0).toInt(), 7);
}

// fork() copies only the calling thread, so a child cannot use the connection its parent
// opened: there it reads as closed, its statements fail as a lost connection, and a connection
// the child opens works. The parent's connection is untouched.
TEST_P(OdbcEngines, AForkedChildOpensItsOwnConnection) {
    DbError error;
    qint64 rows = 0;
    ASSERT_TRUE(m_db.execute(u"INSERT INTO t (n) VALUES (?)"_s, {1}, rows, error));
    // The child reports each failed check as a bit in its exit status, which the parent decodes
    // below.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QList<DbRow> found;
        DbError inherited;
        int failures = 0;
        if (m_db.isOpen())
            failures |= 1;
        if (m_db.select(u"SELECT n FROM t"_s, {}, found, inherited) ||
            inherited.kind != DbErrorKind::ConnectionFailed)
            failures |= 2;
        OdbcConnection own;
        DbError ownError;
        if (!own.open(u"DSN="_s + source() + u";UID=kl;PWD=;"_s, ownError) ||
            !own.select(u"SELECT n FROM t"_s, {}, found, ownError) || found.size() != 1)
            failures |= 4;
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: open in the child, 2: a statement ran there, "
                                         "4: the child's own connection failed";
    QList<DbRow> found;
    // The parent's connection still answers after the child has gone, and its single row is still
    // there.
    ASSERT_TRUE(m_db.select(u"SELECT n FROM t"_s, {}, found, error)) << error.text.toStdString();
    EXPECT_EQ(found.size(), 1);
}

// The parameter string becomes the test name suffix, giving Engines/OdbcEngines.X/postgres and
// /sqlite.
INSTANTIATE_TEST_SUITE_P(Engines, OdbcEngines, ::testing::Values("postgres", "sqlite"),
                         [](const auto& info) { return std::string(info.param); });

TEST(OdbcConnection, AnUnknownDataSourceFailsToConnect) {
    test::OdbcSources::shared();
    OdbcConnection db;
    DbError error;
    EXPECT_FALSE(db.open(u"DSN=NoSuchSource;UID=u;PWD=p;"_s, error));
    EXPECT_EQ(error.kind, DbErrorKind::ConnectionFailed);
    EXPECT_FALSE(error.text.isEmpty());
    EXPECT_FALSE(db.isOpen());
}

TEST(OdbcConnection, AStoredProcedureGivesItsOutputParameter) {
    QString failure;
    test::PostgresCluster* cluster = test::PostgresCluster::shared(failure);
    ASSERT_NE(cluster, nullptr) << failure.toStdString();
    ASSERT_TRUE(cluster->createDatabase(u"procs"_s, failure)) << failure.toStdString();
    ASSERT_TRUE(cluster->runSql(u"procs"_s,
                                u"CREATE FUNCTION kl_echo(a text, b text, OUT result text) AS "
                                u"$$ SELECT a || '/' || b $$ LANGUAGE sql"_s,
                                failure))
        << failure.toStdString();
    test::OdbcSources::shared().addPostgres(u"KLPROC"_s, cluster->socketFolder(), u"procs"_s,
                                            test::PostgresCluster::userName());
    OdbcConnection db;
    DbError error;
    // open accepts a bare source name here, not only a DSN= string.
    ASSERT_TRUE(db.open(u"KLPROC"_s, error)) << error.text.toStdString();
    QVariant output;
    // The apostrophe in "O'Brien" must reach the function as written; the output parameter comes
    // back as the joined text.
    ASSERT_TRUE(db.callProcedure(u"kl_echo"_s, {u"O'Brien"_s, u"x"_s}, output, error))
        << error.text.toStdString();
    EXPECT_EQ(output.toString(), u"O'Brien/x"_s);
}

} // namespace
} // namespace kl::platform::db
