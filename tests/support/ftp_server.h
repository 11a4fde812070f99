#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "support/child_process.h"

namespace kl::test {

// A real FTP server (pyftpdlib) sharing a folder of its own, writable, on `address` port 21:
// clocks serve FTP on the standard port, so each test takes a loopback address of its own
// (127.0.0.0/8) and runs as root. With an empty user name the login is anonymous. Stopped
// with the object.
class FtpServer {
public:
    FtpServer() = default;
    ~FtpServer() { stopChildProcess(m_process); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // False, with the reason in failure(), when the server does not take connections within
    // the generous bound.
    bool start(const QString& address, const QString& user, const QString& password) {
        QStringList arguments{"-m", "pyftpdlib", "-i", address,      "-p",
                              "21", "-w",        "-d", m_root.path()};
        if (!user.isEmpty())
            arguments << "-u" << user << "-P" << password;
        // The Debian package installs the library for the system's interpreter.
        m_process.start(TestPython, arguments);
        const QDeadlineTimer deadline(GenerousWait);
        while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
            QTcpSocket probe;
            probe.connectToHost(address, 21);
            if (probe.waitForConnected(200))
                return true;
            m_process.waitForFinished(100);
        }
        m_failure = "pyftpdlib did not come up on " + address +
                    ":21: " + QString::fromLocal8Bit(m_process.readAllStandardError());
        return false;
    }
    QString failure() const { return m_failure; }
    // The shared folder, the server's "/".
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    QString m_failure;
};

} // namespace kl::test
