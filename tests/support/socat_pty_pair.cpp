/*
 * Starts socat to link two pseudo-terminals whose symbolic links live in the object's temporary
 * folder. It then reads socat's output until socat reports its transfer loop, so both links exist
 * once start returns true. Each failure sets m_error and returns false, and a readiness failure
 * also stops the process.
 */
#include "support/socat_pty_pair.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include "support/child_process.h"

namespace kl::test {

SocatPtyPair::~SocatPtyPair() {
    stop();
}

bool SocatPtyPair::start(std::chrono::milliseconds timeout) {
    // socat reads ',', ':' and '!' in an address as separators.
    if (!m_dir.isValid() || m_dir.path().contains(QRegularExpression("[,:!]"))) {
        m_error = "no usable temporary folder for the pseudo-terminal links";
        return false;
    }
    m_process.setProgram("socat");
    m_process.setArguments(
        {"-d", "-d", "pty,raw,echo=0,link=" + firstPath(), "pty,raw,echo=0,link=" + secondPath()});
    // Merged so that socat's diagnostics, written to standard error, reach readAll.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(static_cast<int>(timeout.count()))) {
        m_error = "socat did not start: " + m_process.errorString();
        return false;
    }
    // With -d -d socat tells when both ends are set up and it starts passing bytes.
    const QDeadlineTimer deadline(timeout);
    QByteArray output;
    while (!output.contains("starting data transfer loop")) {
        // One deadline covers all the waits, so several partial reads together still take at most
        // timeout, and an exited socat ends the wait at once.
        if (deadline.hasExpired() || m_process.state() != QProcess::Running ||
            !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            m_error = "socat did not get ready: " + QString::fromLocal8Bit(output);
            stop();
            return false;
        }
        output += m_process.readAll();
    }
    return true;
}

void SocatPtyPair::stop() {
    stopChildProcess(m_process);
}

} // namespace kl::test
