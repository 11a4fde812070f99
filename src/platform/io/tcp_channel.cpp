#include "platform/io/tcp_channel.h"

#include <cerrno>
#include <span>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>

#include "platform/event_pump.h"
#include "platform/net/dns_lookup.h"

namespace kl::platform::io {

namespace {

using std::chrono::milliseconds;

// The addresses the system's resolver answers for the name `host` within `wait` (the lookup
// runs on a thread of its own while events run here). Nothing when the name was not found or
// the answer did not come; `timedOut` tells which.
QList<net::IpAddress> lookedUpAddresses(const QString& host, milliseconds wait,
                                        const AbandonableWait& abandoning, bool& timedOut) {
    const net::HostLookup lookup =
        net::lookUpHostBySystem(host, wait, [&abandoning] { return abandoning.abandoned(); });
    timedOut = lookup.abandoned;
    QList<net::IpAddress> found;
    for (const QString& address : lookup.addresses) {
        if (const std::optional<net::IpAddress> parsed = net::IpAddress::fromText(address))
            found << *parsed;
    }
    return found;
}

} // namespace

TcpChannel::~TcpChannel() {
    close();
}

bool TcpChannel::connectTo(const QString& host, quint16 port, milliseconds wait,
                           std::function<bool()> abandonWhen) {
    const QDeadlineTimer deadline(wait, Qt::PreciseTimer);
    const AbandonableWait abandoning(std::move(abandonWhen));
    bool lookupTimedOut = false;
    const QString name = host.trimmed();
    // An address is tried as it is, a name for each address it stands for. Held in place rather
    // than in a list: a download connects for every request.
    const std::optional<net::IpAddress> literal = net::IpAddress::fromText(name);
    const QList<net::IpAddress> found =
        literal || name.isEmpty() ? QList<net::IpAddress>()
                                  : lookedUpAddresses(name, wait, abandoning, lookupTimedOut);
    const std::span<const net::IpAddress> addresses =
        literal ? std::span(&*literal, 1) : std::span(found.constData(), found.size());
    m_connectFailure = name.isEmpty()                         ? net::ConnectFailure::BadAddress
                       : addresses.empty() && !lookupTimedOut ? net::ConnectFailure::NameNotResolved
                                                              : net::ConnectFailure::TimedOut;
    for (const net::IpAddress& address : addresses) {
        if (deadline.hasExpired() || abandoning.abandoned())
            break;
        if (address.isUnspecified()) {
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

bool TcpChannel::connectToAddress(const net::IpAddress& address, quint16 port, milliseconds wait,
                                  const AbandonableWait& abandoning) {
    socklen_t length = 0;
    const sockaddr_storage storage = address.socketAddress(port, length);
    close();
    m_failureCode = NoFailure;
    m_endFailure = net::ConnectFailure::None;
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

std::optional<net::IpAddress> TcpChannel::localAddress() const {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (!isOpen() || ::getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return std::nullopt;
    return net::IpAddress::fromSocketAddress(reinterpret_cast<const sockaddr*>(&local));
}

void TcpChannel::sendWithoutDelay() {
    const int on = 1;
    if (isOpen())
        ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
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
    // A peer that sends faster than we read would otherwise keep this loop going, and its
    // bytes piling up, for as long as it likes: the rest waits for the next call.
    while (isOpen() && received.size() < MostReadAtOnce) {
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

// Ends the connection, keeping why: 0 from the system means the clock closed it.
void TcpChannel::fail(int errorNumber) {
    switch (errorNumber) {
    case 0:
    case ECONNRESET:
    case EPIPE:
        m_failureCode = RemoteHostClosed;
        break;
    case ETIMEDOUT:
        m_failureCode = TimedOut;
        break;
    default:
        m_failureCode = NetworkFailed;
    }
    m_endFailure =
        errorNumber == 0 ? net::ConnectFailure::Closed : net::connectFailureOfErrno(errorNumber);
    close();
}

} // namespace kl::platform::io
