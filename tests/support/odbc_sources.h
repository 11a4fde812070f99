#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace kl::test {

// Data source names for one test binary: an odbcinst.ini and an odbc.ini of its own in a
// temporary folder, which unixODBC reads instead of the system's (ODBCSYSINI) and the user's
// (ODBCINI), so tests never depend on or change the machine's ODBC set-up. unixODBC takes the
// folder once per process, so there is one set per binary; tests add sources of their own
// names to it.
class OdbcSources {
public:
    static OdbcSources& shared() {
        static OdbcSources sources;
        return sources;
    }
    OdbcSources(const OdbcSources&) = delete;
    OdbcSources& operator=(const OdbcSources&) = delete;

    static QString postgresDriver() { return QStringLiteral("KL PostgreSQL"); }
    static QString sqliteDriver() { return QStringLiteral("KL SQLite3"); }

    // Adds `name` for a PostgreSQL database behind the socket in `socketFolder`.
    void addPostgres(const QString& name, const QString& socketFolder, const QString& database,
                     const QString& user) {
        m_sources += QStringLiteral("[%1]\nDriver=%2\nServername=%3\nPort=5432\nDatabase=%4\n"
                                    "Username=%5\n\n")
                         .arg(name, postgresDriver(), socketFolder, database, user);
        write();
    }
    // Adds `name` for the SQLite database file `path`.
    void addSqlite(const QString& name, const QString& path) {
        m_sources +=
            QStringLiteral("[%1]\nDriver=%2\nDatabase=%3\n\n").arg(name, sqliteDriver(), path);
        write();
    }

private:
    OdbcSources() {
        qputenv("ODBCSYSINI", m_dir.path().toLocal8Bit());
        qputenv("ODBCINI", m_dir.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
        write();
    }

    void write() const {
        writeFile(QStringLiteral("odbcinst.ini"),
                  QStringLiteral("[%1]\nDriver=psqlodbcw.so\n\n[%2]\nDriver=libsqlite3odbc.so\n")
                      .arg(postgresDriver(), sqliteDriver()));
        writeFile(QStringLiteral("odbc.ini"), m_sources);
    }
    void writeFile(const QString& name, const QString& text) const {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QString m_sources;
};

} // namespace kl::test
