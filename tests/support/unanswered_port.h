#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

#include "support/generous_wait.h"

namespace kl::test {

// A TCP port on 127.0.0.1 where a connection request is never answered, as with a clock that
// is switched off: a listener that accepts nothing and whose queue one connection has filled,
// so the system drops every further request without a word.
class UnansweredPort {
public:
    UnansweredPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(m_listener, 0) ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length))
            return;
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), length);
        pollfd connected{m_filler, POLLOUT, 0};
        if (::poll(&connected, 1, GenerousWaitMs) == 1 && (connected.revents & POLLOUT))
            m_port = ntohs(address.sin_port);
    }
    ~UnansweredPort() {
        for (const int descriptor : {m_filler, m_listener}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    // 0 when the port could not be set up.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};

} // namespace kl::test
