/*
 * Runs dnsmasq as a child process for one test and reports whether it came up. The constructor
 * makes one try on a given port, or up to StartAttempts tries on ports from freeDnsPort when the
 * port is 0. Each try in start builds the command line, launches the program, and waits until its
 * log file in the temporary folder says it started or the program ends. log rereads that file on
 * every call, and queriesFor counts query lines in it. The destructor stops the process through
 * stopChildProcess.
 */
#include "support/dnsmasq_server.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUdpSocket>

#include "platform/event_pump.h"

#include "support/child_process.h"

namespace kl::test {

namespace {

using namespace std::chrono_literals;

constexpr int StartAttempts = 5;

// The directories of PATH come first, then the sbin directories. When neither has the program, the
// path is empty and start fails with the process's error string.
QString dnsmasqProgram() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"));
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(QStringLiteral("dnsmasq"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// dnsmasq started as root switches to "nobody" unless told to stay who it is.
QString currentUserName() {
    // getpwuid gives null for a user it cannot find, and the name is then empty.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

// TCP first: the many loopback connections of tests running beside this one hold TCP ports
// that a UDP port picked at random would often meet, while few UDP ports are taken.
quint16 freeDnsPort() {
    // Port 0 has the system choose a free TCP port, and UDP is then bound to the same number. Both
    // sockets close on return, so the port is only known to be free at that moment, which is why
    // the constructor picks again after a failed start.
    QTcpServer tcp;
    if (!tcp.listen(QHostAddress::LocalHost, 0))
        return 0;
    QUdpSocket udp;
    if (!udp.bind(QHostAddress::LocalHost, tcp.serverPort()))
        return 0;
    return tcp.serverPort();
}

DnsmasqServer::DnsmasqServer(const QString& listenAddress, quint16 port, const QStringList& records)
    : m_port(port) {
    // A port the caller names gets one try and no retry.
    if (port != 0) {
        m_running = start(listenAddress, records);
        return;
    }
    // Another program may take the free port before dnsmasq binds it: pick again.
    for (int attempt = 0; attempt < StartAttempts && !m_running; ++attempt) {
        m_port = freeDnsPort();
        // A port of 0 skips start, so that attempt leaves m_failure as it was.
        m_running = m_port != 0 && start(listenAddress, records);
    }
    // A reason left by the last start is kept; the generic reason is given only when no start ran
    // at all.
    if (!m_running && m_failure.isEmpty())
        m_failure = QStringLiteral("no loopback port was free for both UDP and TCP");
}

DnsmasqServer::~DnsmasqServer() {
    stopChildProcess(m_process);
}

bool DnsmasqServer::start(const QString& listenAddress, const QStringList& records) {
    // The log is named by port, so a later attempt never reads an earlier attempt's "started"
    // line.
    m_logPath = m_dir.filePath(QStringLiteral("dnsmasq-%1.log").arg(m_port));
    QStringList arguments{QStringLiteral("--no-daemon"),
                          QStringLiteral("--conf-file=/dev/null"),
                          QStringLiteral("--no-resolv"),
                          QStringLiteral("--no-hosts"),
                          QStringLiteral("--pid-file="),
                          QStringLiteral("--user=") + currentUserName(),
                          QStringLiteral("--bind-interfaces"),
                          QStringLiteral("--listen-address=") + listenAddress,
                          QStringLiteral("--port=") + QString::number(m_port),
                          QStringLiteral("--local=/test/"),
                          QStringLiteral("--log-queries"),
                          QStringLiteral("--log-facility=") + m_logPath};
    arguments += records;
    // Merged channels let readAll in the failure message hold both the program's output and its
    // errors.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(dnsmasqProgram(), arguments);
    if (!m_process.waitForStarted(GenerousWaitMs)) {
        m_failure = QStringLiteral("cannot start dnsmasq: ") + m_process.errorString();
        return false;
    }
    // dnsmasq logs "started" once its sockets are bound; a bind failure ends it at once.
    platform::waitFor(
        [this] {
            return m_process.state() != QProcess::Running ||
                   log().contains(QStringLiteral("started, version"));
        },
        GenerousWait);
    // Both conditions are checked again because waitFor also returns when its time runs out.
    if (m_process.state() == QProcess::Running &&
        log().contains(QStringLiteral("started, version")))
        return true;
    m_failure = QStringLiteral("dnsmasq on port %1 %2: %3")
                    .arg(m_port)
                    .arg(m_process.state() == QProcess::Running
                             ? QStringLiteral("never said it started")
                             : QStringLiteral("ended with %1").arg(m_process.exitCode()),
                         QString::fromLocal8Bit(m_process.readAll()));
    // The failed process is killed and reaped before the next attempt picks a port.
    m_process.kill();
    m_process.waitForFinished();
    return false;
}

QString DnsmasqServer::log() const {
    QFile file(m_logPath);
    // A log file that does not exist yet reads as empty, so the start check keeps waiting.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

int DnsmasqServer::queriesFor(const QString& name, int atLeast) const {
    // For example, "clock.test" matches lines holding "query[A] clock.test from ".
    const QString line = QStringLiteral("query[A] ") + name + QStringLiteral(" from ");
    // The wait also ends when time runs out, and the count is then taken as it stands; an atLeast
    // of 0 returns at once.
    waitGenerously([&] { return log().count(line) >= atLeast; });
    return int(log().count(line));
}

} // namespace kl::test
