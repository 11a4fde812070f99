#pragma once

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/generous_wait.h"

namespace kl::test {

// One request frame as the legacy clock simulator logged it.
struct SimFrame {
    QString transport; // "tcp" or "tty"
    QByteArray site;
    QByteArray clock;
    QByteArray address;
    QByteArray sequence;
    QByteArray echo;
    QByteArray code;
    QByteArray data;
    QByteArray crc;
    QByteArray frame; // SOH through EOT as received
    bool layoutValid = false;
    bool crcValid = false;
};

// Where the simulator answers.
struct SimLinks {
    bool tcp = true; // listen on a free port of 127.0.0.1
    QString ttyPath; // also answer on this tty (one end of a pseudo-terminal pair)
    // No scripted pauses, the frame log written only now and then (frames() lags behind):
    // for benchmarks.
    bool fast = false;
    quint16 tcpPort = 0; // listen on this port instead, where a test needs a clock's usual one
};

// TCP on a free port, fast: what the benchmarks measure against.
inline SimLinks fastSimLinks() {
    SimLinks links;
    links.fast = true;
    return links;
}

// The legacy clock simulator (tests/sims/legacy_clock) as a child process of one test, with its
// scenario and frame log in a temporary folder of its own. Stopped through its own process
// handle, at the latest when the object goes.
class LegacyClockSim {
public:
    LegacyClockSim() = default;
    ~LegacyClockSim();
    LegacyClockSim(const LegacyClockSim&) = delete;
    LegacyClockSim& operator=(const LegacyClockSim&) = delete;

    // Starts the simulator with the scenario's JSON text (empty: its built-in scenario) and
    // waits until it says it is ready. False when it could not start or did not get ready
    // within `timeout`; errorText() then tells why.
    bool start(const QByteArray& scenario = {}, const SimLinks& links = {},
               std::chrono::milliseconds timeout = GenerousWait);
    void stop();

    quint16 port() const { return m_port; }
    // Every frame logged so far, in the order received.
    QList<SimFrame> frames() const;
    // The same frames as "<site>.<clock> <code> <data>", one a line.
    QStringList frameTexts() const;
    // Waits, letting events run, until at least `count` frames are logged.
    bool waitForFrames(qsizetype count, std::chrono::milliseconds timeout = GenerousWait) const;
    // Waits, letting events run, until no TCP connection to the simulator is still open or
    // waiting to be read to its end: every frame a peer sent before it hung up, or was killed,
    // is then in frames(). A peer that keeps its connection open keeps this waiting.
    bool waitForEndedConnections(std::chrono::milliseconds timeout = GenerousWait) const;
    QString errorText() const { return m_error; }

private:
    bool readUntilReady(std::chrono::milliseconds timeout);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// A simulator scenario holding `count` clockings of clock 0001.0002, served `perBlock` to a
// block, for timing large downloads.
QByteArray downloadScenario(int count, int perBlock);

} // namespace kl::test
