/*
 * Serves fast mode with plain POSIX sockets. listen() binds a loopback listener and must succeed
 * before serve() runs. serve() then loops over poll() until the quit descriptor fires. Each
 * readable connection's bytes pass through that connection's own FrameSplitter, and every frame is
 * logged, answered by the clock and written back synchronously. m_connections is rebuilt each
 * round from the connections still open, and serveConnection returning false closes one. A plan's
 * delay, split and gap fields are never read here.
 */
#include "fast_tcp_server.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "endpoints.h"
#include "frame_log.h"
#include "simulated_clock.h"

namespace kl::sims::legacy_clock {

namespace {

// How long after the last ready descriptor the loop keeps polling with a zero timeout before it
// blocks.
constexpr std::chrono::milliseconds BusySpell(2);

// send() may write only part of the buffer, so this loops; EINTR retries, and any other error or a
// zero-byte write gives false. MSG_NOSIGNAL keeps a peer that has already closed from raising
// SIGPIPE.
bool sendWhole(int descriptor, const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t written =
            ::send(descriptor, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

} // namespace

FastTcpServer::FastTcpServer(SimulatedClock& clock, FrameLog& log) : m_clock(clock), m_log(log) {}

FastTcpServer::~FastTcpServer() {
    for (const Connection& connection : m_connections)
        ::close(connection.descriptor);
    if (m_listener >= 0)
        ::close(m_listener);
}

bool FastTcpServer::listen(quint16 port, QString& error) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads back the bound address, so port 0 reports the port the kernel chose, for
    // example 41234.
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, SOMAXCONN) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = "cannot listen on 127.0.0.1:" + QString::number(port) + ": " +
                QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_port = ntohs(address.sin_port);
    return true;
}

void FastTcpServer::serve(int quitDescriptor) {
    std::vector<pollfd> watched;
    auto lastActivity = std::chrono::steady_clock::now();
    for (;;) {
        // Index 0 is quit and 1 is the listener; connections follow in m_connections order, so
        // watched[i + 2] belongs to m_connections[i].
        watched.assign({{quitDescriptor, POLLIN, 0}, {m_listener, POLLIN, 0}});
        for (const Connection& connection : m_connections)
            watched.push_back({connection.descriptor, POLLIN, 0});
        // While requests keep coming the loop polls without sleeping: waking a sleeping
        // process costs the host more than the clock's whole answer, and that cost is not the
        // host program's to measure. After a quiet spell it sleeps until the next request.
        const bool busy = std::chrono::steady_clock::now() - lastActivity < BusySpell;
        const int ready = ::poll(watched.data(), watched.size(), busy ? 0 : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // Any poll error other than EINTR ends serving, just as quit does.
            return;
        }
        // Zero ready only happens during a busy spell; looping recomputes busy, so the spin stops
        // 2 ms after the last activity.
        if (ready == 0)
            continue;
        lastActivity = std::chrono::steady_clock::now();
        // Quit is checked before any connection is served, so requests that arrived in the same
        // round go unanswered.
        if (watched[0].revents != 0)
            return;
        // Connections first, as they stood when polled; the ones accepted now wait a turn.
        std::vector<Connection> open;
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            Connection& connection = m_connections[i];
            // Connections with no events are kept untouched. Hang-ups and errors also set revents,
            // so they get a recv too, which then reports the close.
            if (watched[i + 2].revents == 0 || serveConnection(connection))
                open.push_back(std::move(connection));
            else
                ::close(connection.descriptor);
        }
        m_connections = std::move(open);
        // Accepting after the rebuild keeps the new descriptor out of this round's index pairing;
        // it is polled from the next round on.
        if (watched[1].revents != 0)
            accept();
    }
}

void FastTcpServer::accept() {
    const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor < 0)
        return;
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_connections.push_back({descriptor, {}});
}

bool FastTcpServer::serveConnection(Connection& connection) {
    // A burst larger than 16 KiB is read over later rounds; the splitter keeps any partial frame
    // in between.
    char buffer[16384];
    const ssize_t received = ::recv(connection.descriptor, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR)
        return true;
    // Zero means the peer closed and negative means an error; both close the connection.
    if (received <= 0)
        return false;
    for (const QByteArray& frame :
         connection.splitter.feed(QByteArray::fromRawData(buffer, received))) {
        const RequestFrame request = parseRequestFrame(frame);
        m_log.write("tcp", request);
        const ReplyPlan plan = m_clock.answer(request);
        // The linger option set here turns the close done by serve into an RST.
        if (plan.action == ReplyPlan::Action::Reset)
            resetOnClose(connection.descriptor);
        // Returning false here drops any later frames from the same recv. A Silence plan sends
        // nothing and keeps the connection.
        if (plan.action == ReplyPlan::Action::Close || plan.action == ReplyPlan::Action::Reset)
            return false;
        if (plan.action == ReplyPlan::Action::Send &&
            (!sendWhole(connection.descriptor, plan.frame) || plan.closeAfterReply))
            return false;
    }
    return true;
}

} // namespace kl::sims::legacy_clock
