#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include <curl/curl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

// The HTTP client's hold on its transfers' sockets, which the waiting thread may end.
namespace kl::platform::http {

// Lets the window's thread end a transfer that runs on a worker: the progress callback ends it
// between reads, and the socket is shut down so that a wait in poll() ends at once too.
class Abandoning {
public:
    void abandon() {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        if (m_socket != CURL_SOCKET_BAD)
            ::shutdown(m_socket, SHUT_RDWR);
    }
    bool abandoned() const { return m_abandoned; }
    // The bytes the peer sent on the connections closed so far: libcurl says nothing of a
    // status line cut short, which it drops as if nothing had come.
    quint64 bytesReceivedOnClosed() const { return m_bytesReceivedOnClosed; }
    // Every byte the peer sent so far, on the connection open now too, as the kernel counts
    // them: libcurl hands a header over only once its line is whole, so a peer that drips its
    // headers would seem silent.
    quint64 bytesReceivedSoFar() {
        const std::lock_guard lock(m_mutex);
        return m_bytesReceivedOnClosed +
               (m_socket != CURL_SOCKET_BAD ? bytesReceived(m_socket) : 0);
    }

    static curl_socket_t open(void* context, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<Abandoning*>(context);
        const std::lock_guard lock(self->m_mutex);
        if (self->m_abandoned)
            return CURL_SOCKET_BAD;
        self->m_socket =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        return self->m_socket;
    }
    static int close(void* context, curl_socket_t socket) {
        auto* self = static_cast<Abandoning*>(context);
        const std::lock_guard lock(self->m_mutex);
        if (socket == self->m_socket)
            self->m_socket = CURL_SOCKET_BAD;
        self->m_bytesReceivedOnClosed += bytesReceived(socket);
        return ::close(socket);
    }

private:
    // The bytes the peer sent on `socket`, by the kernel's count; 0 when it gives none.
    static quint64 bytesReceived(curl_socket_t socket) {
        // The kernel's number of the state of a connection whose peer closed its side.
        constexpr __u8 CloseWait = 8;
        tcp_info info{};
        socklen_t size = sizeof info;
        if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
            size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
            return 0;
        // The peer's close takes a place in the count of its bytes.
        const quint64 close = info.tcpi_state == CloseWait ? 1 : 0;
        return info.tcpi_bytes_received > close ? info.tcpi_bytes_received - close : 0;
    }

    std::mutex m_mutex;
    std::atomic<bool> m_abandoned = false;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    quint64 m_bytesReceivedOnClosed = 0;
};

} // namespace kl::platform::http
