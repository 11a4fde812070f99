#include "platform/io/tcp_channel.h"

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QHostInfo>

#include "platform/event_pump.h"

namespace kl::platform::io {

namespace {

using std::chrono::milliseconds;

// The addresses to try for `host`: itself when it is an address, else what the resolver
// answers within `wait` (the lookup runs on Qt's resolver thread while events run here).
QList<QHostAddress> addressesOf(const QString& host, milliseconds wait,
                                const AbandonableWait& abandoning) {
    if (host.isEmpty())
        return {};
    if (const QHostAddress literal(host); !literal.isNull())
        return {literal};
    QList<QHostAddress> found;
    bool answered = false;
    // An answer after the wait goes nowhere: it is delivered to this object only.
    QObject lookup;
    QHostInfo::lookupHost(host, &lookup, [&](const QHostInfo& info) {
        found = info.addresses();
        answered = true;
    });
    platform::waitFor([&] { return answered || abandoning.abandoned(); }, wait);
    return found;
}

bool isUnspecified(const QHostAddress& address) {
    return address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
}

// `address` and `port` as the system's connect() takes them; false for an address that is
// neither IPv4 nor IPv6.
bool socketAddressOf(const QHostAddress& address, quint16 port, sockaddr_storage& storage,
                     socklen_t& length) {
    storage = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(storage);
        ipv4.sin_family = AF_INET;
        ipv4.sin_port = htons(port);
        ipv4.sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof ipv4;
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(storage);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(ipv6.sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        bool numbered = false;
        ipv6.sin6_scope_id = address.scopeId().toUInt(&numbered);
        if (!numbered && !address.scopeId().isEmpty())
            ipv6.sin6_scope_id = ::if_nametoindex(address.scopeId().toLatin1().constData());
        length = sizeof ipv6;
        return true;
    }
    return false;
}

} // namespace

TcpChannel::~TcpChannel() {
    close();
}

bool TcpChannel::connectTo(const QString& host, quint16 port, milliseconds wait,
                           std::function<bool()> abandonWhen) {
    const QDeadlineTimer deadline(wait, Qt::PreciseTimer);
    const AbandonableWait abandoning(std::move(abandonWhen));
    const QList<QHostAddress> addresses = addressesOf(host.trimmed(), wait, abandoning);
    m_connectFailure = host.trimmed().isEmpty() ? net::ConnectFailure::BadAddress
                       : addresses.isEmpty()    ? net::ConnectFailure::NameNotResolved
                                                : net::ConnectFailure::TimedOut;
    for (const QHostAddress& address : addresses) {
        if (deadline.hasExpired() || abandoning.abandoned())
            break;
        if (isUnspecified(address)) {
            m_connectFailure = net::ConnectFailure::BadAddress;
            continue;
        }
        if (connectToAddress(address, port, milliseconds(deadline.remainingTime()), abandoning)) {
            m_connectFailure = net::ConnectFailure::None;
            return true;
        }
    }
    if (abandoning.abandoned())
        m_connectFailure = net::ConnectFailure::None;
    return false;
}

bool TcpChannel::connectToAddress(const QHostAddress& address, quint16 port, milliseconds wait,
                                  const AbandonableWait& abandoning) {
    sockaddr_storage storage;
    socklen_t length = 0;
    if (!socketAddressOf(address, port, storage, length))
        return false;
    close();
    m_failureCode = 0;
    m_descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_descriptor < 0) {
        m_connectFailure = net::connectFailureOfErrno(errno);
        return false;
    }
    if (::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&storage), length) == 0)
        return true;
    int error = errno;
    if (error == EINPROGRESS) {
        error = ETIMEDOUT;
        platform::DescriptorWait connecting(m_descriptor, POLLOUT, wait);
        while (!connecting.hasExpired() && !abandoning.abandoned()) {
            if (!connecting.sleep())
                continue;
            // Writable without an error or a hang-up is connected; only a failure is asked why.
            if ((connecting.readyEvents() & (POLLERR | POLLHUP)) == 0)
                return true;
            socklen_t size = sizeof error;
            if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                return true;
            break;
        }
    }
    m_connectFailure = net::connectFailureOfErrno(error);
    close();
    return false;
}

bool TcpChannel::send(QByteArrayView bytes, milliseconds wait) {
    platform::DescriptorWait sending(m_descriptor, POLLOUT, wait);
    qsizetype sent = 0;
    while (isOpen()) {
        const ssize_t written =
            ::send(m_descriptor, bytes.data() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written >= 0) {
            sent += written;
            if (sent == bytes.size())
                return true;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail(errno);
            return false;
        }
        // The system's buffer is full: wait until it takes more.
        while (!sending.sleep()) {
            if (sending.hasExpired())
                return false;
        }
    }
    return false;
}

QByteArray TcpChannel::readAvailable() {
    QByteArray received;
    char buffer[16384];
    while (isOpen()) {
        const ssize_t got = ::recv(m_descriptor, buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, got);
            // A short read took all there was; a further call would only say so.
            if (size_t(got) < sizeof buffer)
                break;
            continue;
        }
        if (got == 0)
            fail(0);
        else if (errno == EINTR)
            continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            fail(errno);
        break;
    }
    return received;
}

void TcpChannel::close() {
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    m_descriptor = -1;
}

bool TcpChannel::waitFor(const std::function<bool()>& done, milliseconds timeout) {
    platform::DescriptorWait arriving(m_descriptor, POLLIN, timeout);
    // A sleep comes first: the reply to what was just sent has hardly arrived yet, and asking
    // before would only cost a read that finds nothing.
    do {
        arriving.sleep();
        if (done())
            return true;
    } while (isOpen() && !arriving.hasExpired());
    return done();
}

// Ends the connection, keeping why in the numbers Qt's sockets use: 0 from the system means
// the clock closed it.
void TcpChannel::fail(int errorNumber) {
    switch (errorNumber) {
    case 0:
    case ECONNRESET:
    case EPIPE:
        m_failureCode = QAbstractSocket::RemoteHostClosedError;
        break;
    case ETIMEDOUT:
        m_failureCode = QAbstractSocket::SocketTimeoutError;
        break;
    default:
        m_failureCode = QAbstractSocket::NetworkError;
    }
    close();
}

} // namespace kl::platform::io
