#pragma once

#include <chrono>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "support/generous_wait.h"

namespace kl::test {

// A pseudo-terminal pair made by socat: bytes written to one end come out of the other, as on
// a serial cable. The two ends are symbolic links in a temporary folder of the pair's own.
// socat is stopped through its own process handle, at the latest when the object goes.
class SocatPtyPair {
public:
    SocatPtyPair() = default;
    ~SocatPtyPair();
    SocatPtyPair(const SocatPtyPair&) = delete;
    SocatPtyPair& operator=(const SocatPtyPair&) = delete;

    // Starts socat and waits until both ends exist. False when socat could not start or was
    // not ready within `timeout`; errorText() then tells why.
    bool start(std::chrono::milliseconds timeout = GenerousWait);
    void stop();

    QString firstPath() const { return m_dir.filePath("first"); }
    QString secondPath() const { return m_dir.filePath("second"); }
    QString errorText() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
};

} // namespace kl::test
