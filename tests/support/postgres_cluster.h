#pragma once

#include <QString>

namespace kl::test {

// A throw-away PostgreSQL server for one test binary: initdb and postgres in a temporary
// folder, reached only through a unix socket in that folder (no TCP port at all). Started on
// first use, stopped and removed when the binary ends. As root the server runs as "nobody",
// since postgres refuses to run as root.
class PostgresCluster {
public:
    // The binary's cluster, started on the first call. `failure` says why it could not be
    // started; then the result is null.
    static PostgresCluster* shared(QString& failure);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // The folder holding the server's socket, the "Servername" of psqlODBC.
    QString socketFolder() const { return m_folder; }
    static QString userName() { return QStringLiteral("kl"); }

    // Creates an empty database; false with `failure` set when psql refused.
    bool createDatabase(const QString& name, QString& failure) const;
    // Runs `sql` in database `name` through psql; false with `failure` set on an error.
    bool runSql(const QString& name, const QString& sql, QString& failure) const;

private:
    PostgresCluster() = default;
    bool start(QString& failure);
    void stop();
    bool runTool(const QString& tool, const QStringList& arguments, QString& failure) const;

    QString m_binFolder;
    QString m_folder;
    bool m_runAsNobody = false;
};

} // namespace kl::test
