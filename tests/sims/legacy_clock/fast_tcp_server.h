#pragma once

#include <vector>

#include <QString>

#include "request_frame.h"

namespace kl::sims::legacy_clock {

class FrameLog;
class SimulatedClock;

// The fast mode's TCP side: the same clock and frame log as the scripted endpoint, served by
// one poll() over the listening socket, the open connections and a quit descriptor instead of
// Qt's event loop, so that the clock's own cost per request stays small next to the host's.
// Replies go out whole and at once; a connection stays open until the host or the clock's
// answer ends it.
class FastTcpServer {
public:
    FastTcpServer(SimulatedClock& clock, FrameLog& log);
    ~FastTcpServer();
    FastTcpServer(const FastTcpServer&) = delete;
    FastTcpServer& operator=(const FastTcpServer&) = delete;

    // Port 0 takes a free port; port() then tells which.
    bool listen(quint16 port, QString& error);
    quint16 port() const { return m_port; }
    // Serves until `quitDescriptor` becomes readable.
    void serve(int quitDescriptor);

private:
    struct Connection {
        int descriptor = -1;
        FrameSplitter splitter;
    };

    void accept();
    // False once the connection is to be closed.
    bool serveConnection(Connection& connection);

    SimulatedClock& m_clock;
    FrameLog& m_log;
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<Connection> m_connections;
};

} // namespace kl::sims::legacy_clock
