#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kl::test {

// A real DNS server for one test: dnsmasq in the foreground on a loopback address, answering
// only from the records it is given (no upstream servers, no hosts file, names under
// ".test" answered locally, so unknown ones get NXDOMAIN). It logs every query to a file of
// its own, so a test can count what reached it. Stopped with the object.
class DnsmasqServer {
public:
    // `records` are dnsmasq options such as "--host-record=clock.test,10.1.2.3" or
    // "--cname=alias.test,clock.test". Port 0 picks a free one.
    DnsmasqServer(const QString& listenAddress, quint16 port, const QStringList& records);
    ~DnsmasqServer();
    DnsmasqServer(const DnsmasqServer&) = delete;
    DnsmasqServer& operator=(const DnsmasqServer&) = delete;

    // False, with the reason in failure(), when dnsmasq did not come up.
    bool running() const { return m_running; }
    QString failure() const { return m_failure; }
    quint16 port() const { return m_port; }

    // How many A queries for `name` the server has logged; waits briefly for the log to
    // reach `atLeast` first.
    int queriesFor(const QString& name, int atLeast = 0) const;

private:
    bool start(const QString& listenAddress, const QStringList& records);
    QString log() const;

    QTemporaryDir m_dir;
    QString m_logPath;
    QProcess m_process;
    quint16 m_port;
    bool m_running = false;
    QString m_failure;
};

// A free port on loopback for both UDP and TCP (dnsmasq binds both), or 0.
quint16 freeDnsPort();

} // namespace kl::test
