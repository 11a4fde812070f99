#include "support/postgres_cluster.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVersionNumber>

#include "support/generous_wait.h"

namespace kl::test {

namespace {

using namespace Qt::StringLiterals;

// pg_ctl's own wait for the server to take connections, in its whole seconds.
QString generousSeconds() {
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(GenerousWait).count());
}

// The newest installed server's programs, e.g. /usr/lib/postgresql/15/bin.
QString serverBinFolder() {
    const QDir root(u"/usr/lib/postgresql"_s);
    QString best;
    QVersionNumber bestVersion;
    for (const QString& version : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber number = QVersionNumber::fromString(version);
        if (QFile::exists(root.filePath(version + u"/bin/postgres"_s)) && number > bestVersion) {
            bestVersion = number;
            best = root.filePath(version + u"/bin"_s);
        }
    }
    return best;
}

// The server's process id from its pid file; 0 when there is none.
pid_t postmasterPid(const QString& dataFolder) {
    QFile file(dataFolder + u"/postmaster.pid"_s);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(file.readLine().trimmed().toLong());
}

} // namespace

PostgresCluster* PostgresCluster::shared(QString& failure) {
    static std::unique_ptr<PostgresCluster> cluster;
    static QString startFailure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto candidate = std::unique_ptr<PostgresCluster>(new PostgresCluster);
        if (candidate->start(startFailure))
            cluster = std::move(candidate);
    }
    failure = startFailure;
    return cluster.get();
}

PostgresCluster::~PostgresCluster() {
    stop();
}

bool PostgresCluster::start(QString& failure) {
    m_binFolder = serverBinFolder();
    if (m_binFolder.isEmpty()) {
        failure = u"PostgreSQL server programs are not installed under /usr/lib/postgresql"_s;
        return false;
    }
    char pattern[] = "/tmp/kl_pg_XXXXXX";
    if (!mkdtemp(pattern)) {
        failure = u"no temporary folder for the cluster"_s;
        return false;
    }
    m_folder = QString::fromLocal8Bit(pattern);
    m_runAsNobody = geteuid() == 0;
    if (m_runAsNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(pattern, nobody->pw_uid, nobody->pw_gid) != 0) {
            failure = u"the cluster folder cannot be handed to the user nobody"_s;
            return false;
        }
    }
    const QString data = m_folder + u"/data"_s;
    return runTool(u"initdb"_s,
                   {u"-D"_s, data, u"-A"_s, u"trust"_s, u"-U"_s, userName(), u"-E"_s, u"UTF8"_s,
                    u"--locale=C"_s, u"--no-sync"_s},
                   failure) &&
           runTool(u"pg_ctl"_s,
                   {u"-D"_s, data, u"-l"_s, m_folder + u"/server.log"_s, u"-w"_s, u"-t"_s,
                    generousSeconds(), u"-o"_s,
                    u"-k "_s + m_folder + u" -c listen_addresses='' -F"_s, u"start"_s},
                   failure);
}

// An immediate shutdown of the server this object started, by the id in its pid file, then
// the folder goes. Runs at the end of the binary, when Qt's event machinery may be gone, so
// it uses plain system calls.
void PostgresCluster::stop() {
    if (m_folder.isEmpty())
        return;
    const QString data = m_folder + u"/data"_s;
    if (const pid_t pid = postmasterPid(data); pid > 0) {
        // The server is no child of ours: a process descriptor, taken before the signal so
        // that it names this process and no later one with its id, says when it has ended.
        const int server = int(::syscall(SYS_pidfd_open, pid, 0));
        ::kill(pid, SIGQUIT);
        if (server >= 0) {
            pollfd ended{server, POLLIN, 0};
            ::poll(&ended, 1, GenerousWaitMs);
            ::close(server);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder.toStdString(), ignored);
    m_folder.clear();
}

bool PostgresCluster::runTool(const QString& tool, const QStringList& arguments,
                              QString& failure) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_binFolder + u"/"_s + tool;
    if (m_runAsNobody)
        process.start(u"runuser"_s,
                      QStringList{u"-u"_s, u"nobody"_s, u"--"_s, program} + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForFinished(GenerousWaitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(GenerousWaitMs);
        failure = tool + u" failed: "_s + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

bool PostgresCluster::createDatabase(const QString& name, QString& failure) const {
    return runSql(u"postgres"_s, u"CREATE DATABASE \""_s + name + u"\""_s, failure);
}

bool PostgresCluster::runSql(const QString& name, const QString& sql, QString& failure) const {
    return runTool(u"psql"_s,
                   {u"-h"_s, m_folder, u"-U"_s, userName(), u"-d"_s, name, u"-v"_s,
                    u"ON_ERROR_STOP=1"_s, u"-q"_s, u"-c"_s, sql},
                   failure);
}

} // namespace kl::test
