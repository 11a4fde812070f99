#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTcpServer>

namespace kl::sims::legacy_clock {

class FrameLog;
class SimulatedClock;

// Makes the close of the TCP connection on `descriptor` a reset (RST), as a clock whose link
// breaks off gives.
void resetOnClose(int descriptor);

// Accepts the host's TCP connections on 127.0.0.1, any number one after another or at once;
// each gets its own link to the one clock.
class TcpEndpoint : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TcpEndpoint)

public:
    TcpEndpoint(SimulatedClock& clock, FrameLog& log);

    // Port 0 takes a free port; port() then tells which.
    bool listen(quint16 port, QString& error);
    quint16 port() const { return m_server.serverPort(); }

private:
    void acceptPending();

    SimulatedClock& m_clock;
    FrameLog& m_log;
    QTcpServer m_server;
};

// The clock's end of a serial line, 9600 baud 8N1: a tty device or one end of a pseudo-terminal
// pair. It stays open for the simulator's lifetime, as a clock's port does.
class TtyEndpoint : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TtyEndpoint)

public:
    TtyEndpoint(SimulatedClock& clock, FrameLog& log);

    bool open(const QString& path, QString& error);

private:
    SimulatedClock& m_clock;
    FrameLog& m_log;
    QSerialPort m_port;
};

} // namespace kl::sims::legacy_clock
