#include "platform/io/tcp_channel.h"

#include <QHostAddress>

#include "platform/event_pump.h"

namespace kl::legacy::link {

bool TcpChannel::connectTo(const QString& host, quint16 port, std::chrono::milliseconds wait) {
    const QHostAddress address(host);
    if (host.trimmed().isEmpty() || address == QHostAddress::AnyIPv4 ||
        address == QHostAddress::AnyIPv6)
        return false;
    // A name in place of an address is looked up by the system's resolver.
    m_socket.connectToHost(host.trimmed(), port);
    // A peer on this machine accepts at once; that is seen without sleeping first.
    platform::pumpEvents();
    platform::waitFor(
        [&] {
            const QAbstractSocket::SocketState state = m_socket.state();
            return state != QAbstractSocket::HostLookupState &&
                   state != QAbstractSocket::ConnectingState;
        },
        wait);
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        return true;
    m_socket.abort();
    return false;
}

bool TcpChannel::isOpen() const {
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool TcpChannel::write(QByteArrayView bytes) {
    if (m_socket.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    // Hands the frame to the system at once instead of at the next turn of the event loop.
    m_socket.flush();
    return true;
}

void TcpChannel::close() {
    m_socket.abort();
}

void TcpChannel::close(std::chrono::milliseconds wait) {
    m_socket.disconnectFromHost();
    if (!platform::waitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                           wait))
        m_socket.abort();
}

int TcpChannel::failureCode() const {
    const QAbstractSocket::SocketError error = m_socket.error();
    return error == QAbstractSocket::UnknownSocketError ? 0 : static_cast<int>(error);
}

} // namespace kl::legacy::link
