/*
 * Sends one ICMP echo request through a raw socket and waits for its reply. sendRawIcmpEcho builds
 * the request with a random identifier, sequence 1 and a checksummed payload, sets the TTL and
 * sends it. It then hands the socket to waitForEchoReply, which reads every ICMP message until one
 * from the target matches identifier and sequence or the deadline passes. SocketHandle closes the
 * socket on every return path.
 */
#include "platform/net/raw_icmp_echo.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRandomGenerator>

namespace kl::platform::net {

namespace {

using std::chrono::milliseconds;

// These bytes hold the type, code, checksum, identifier and sequence.
constexpr std::size_t EchoHeaderBytes = 8;
constexpr std::size_t EchoPayloadBytes = 32;
// A longer message is cut to this size, which still holds the headers that are checked.
constexpr std::size_t ReceiveBufferBytes = 1500;

class SocketHandle {
public:
    explicit SocketHandle(int fd) : m_fd(fd) {}
    ~SocketHandle() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

// This reads errno, so it must run right after the failing call.
QString systemFailure(const char* call) {
    return QStringLiteral("%1: %2").arg(QLatin1String(call),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// The internet checksum (RFC 1071) over big-endian 16-bit words; the kernel does not fill
// it in for raw ICMP sockets.
quint16 internetChecksum(const unsigned char* data, std::size_t length) {
    quint32 sum = 0;
    // Each pair of bytes is one big-endian word, and an odd last byte is padded with a zero low
    // byte.
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length % 2 != 0)
        sum += quint32(data[length - 1]) << 8;
    // Carries are folded back in until none is left, so 0x12345 becomes 0x2346.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

void putWord(unsigned char* at, quint16 value) {
    at[0] = quint8(value >> 8);
    at[1] = quint8(value & 0xFF);
}

quint16 wordAt(const unsigned char* at) {
    return quint16(at[0] << 8 | at[1]);
}

std::array<unsigned char, EchoHeaderBytes + EchoPayloadBytes> echoRequest(quint16 identifier,
                                                                          quint16 sequence) {
    std::array<unsigned char, EchoHeaderBytes + EchoPayloadBytes> packet{};
    // Code, checksum and the other bytes start at zero; the checksum is summed while its field is
    // still zero and then written.
    packet[0] = ICMP_ECHO;
    putWord(&packet[4], identifier);
    putWord(&packet[6], sequence);
    for (std::size_t i = 0; i < EchoPayloadBytes; ++i)
        packet[EchoHeaderBytes + i] = quint8('a' + i % 23);
    putWord(&packet[2], internetChecksum(packet.data(), packet.size()));
    return packet;
}

// A raw ICMP socket hands over every ICMP message for this host, the IP header first: our
// own request on loopback, other programs' replies. Only our reply counts.
bool isOurEchoReply(const unsigned char* packet, std::size_t length, quint16 identifier,
                    quint16 sequence) {
    // The message must hold at least a bare 20-byte IPv4 header, with version 4 and ICMP in the
    // protocol byte at offset 9.
    if (length < 20 || (packet[0] >> 4) != 4 || packet[9] != IPPROTO_ICMP)
        return false;
    // The header length is given in 32-bit words: 0x45 gives 20 bytes, and IP options make it
    // longer.
    const std::size_t headerBytes = std::size_t(packet[0] & 0x0F) * 4;
    if (length < headerBytes + EchoHeaderBytes)
        return false;
    const unsigned char* icmp = packet + headerBytes;
    return icmp[0] == ICMP_ECHOREPLY && icmp[1] == 0 && wordAt(&icmp[4]) == identifier &&
           wordAt(&icmp[6]) == sequence;
}

bool isUnreachable(int error) {
    return error == ENETUNREACH || error == EHOSTUNREACH || error == ENETDOWN || error == EHOSTDOWN;
}

// Reads ICMP messages until our echo reply from `target` arrives or the time is up.
RawEchoStatus waitForEchoReply(int fd, in_addr target, quint16 identifier, quint16 sequence,
                               milliseconds timeout, QString& failure) {
    // One deadline covers the whole wait, so interrupted calls and messages that are not ours do
    // not stretch it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<unsigned char, ReceiveBufferBytes> buffer{};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        // duration_cast truncates, so less than 1 ms left counts as none.
        if (left.count() <= 0)
            return RawEchoStatus::NoAnswer;
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(left.count()));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            failure = systemFailure("poll");
            return RawEchoStatus::Failed;
        }
        if (ready == 0)
            return RawEchoStatus::NoAnswer;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = ::recvfrom(fd, buffer.data(), buffer.size(), 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            failure = systemFailure("recvfrom");
            return RawEchoStatus::Failed;
        }
        // A reply carrying our identifier from another host is passed over.
        if (from.sin_addr.s_addr == target.s_addr &&
            isOurEchoReply(buffer.data(), std::size_t(received), identifier, sequence))
            return RawEchoStatus::Answered;
    }
}

} // namespace

RawEchoStatus sendRawIcmpEcho(in_addr target, int hopLimit, milliseconds timeout,
                              QString& failure) {
    // SOCK_CLOEXEC keeps the descriptor out of programs this process starts.
    const SocketHandle socket(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.fd() < 0) {
        // A missing privilege is told apart from other errors so that probeEcho can run the ping
        // program instead.
        if (errno == EPERM || errno == EACCES)
            return RawEchoStatus::SocketRefused;
        failure = systemFailure("socket");
        return RawEchoStatus::Failed;
    }
    if (::setsockopt(socket.fd(), IPPROTO_IP, IP_TTL, &hopLimit, sizeof hopLimit) != 0) {
        failure = systemFailure("setsockopt(IP_TTL)");
        return RawEchoStatus::Failed;
    }

    // A random identifier tells our reply apart from the replies of other programs pinging at the
    // same time.
    const quint16 identifier = quint16(QRandomGenerator::system()->bounded(0x10000));
    const quint16 sequence = 1;
    const auto request = echoRequest(identifier, sequence);
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr = target;
    if (::sendto(socket.fd(), request.data(), request.size(), 0,
                 reinterpret_cast<const sockaddr*>(&destination), sizeof destination) < 0) {
        // A network or host the system already knows it cannot reach means no answer, not a failed
        // probe.
        if (isUnreachable(errno))
            return RawEchoStatus::NoAnswer;
        failure = systemFailure("sendto");
        return RawEchoStatus::Failed;
    }

    return waitForEchoReply(socket.fd(), target, identifier, sequence, timeout, failure);
}

} // namespace kl::platform::net
