#pragma once

#include <optional>

#include <sys/socket.h>

#include <QString>

namespace kl::platform::net {

// An IPv4 or IPv6 address as the system's sockets take it, read from and written as text the
// way the rest of the program has always read addresses: an IPv4 address also in its short and
// numbered forms ("127.1", "0x7f.0.0.1", as inet_aton reads them), an IPv6 one with an optional
// scope ("fe80::1%eth0"), blanks around either ignored.
class IpAddress {
public:
    // Nothing when `text` is no address literal, a host name included.
    static std::optional<IpAddress> fromText(const QString& text);
    // The address of an IPv4 or IPv6 socket address (a resolver's answer, a socket's own end);
    // nothing for another family.
    static std::optional<IpAddress> fromSocketAddress(const sockaddr* address);

    bool isIPv4() const { return m_storage.ss_family == AF_INET; }
    bool isIPv6() const { return m_storage.ss_family == AF_INET6; }
    // The IPv4 address an IPv4-mapped IPv6 address (::ffff:a.b.c.d) stands for; else itself.
    IpAddress unmapped() const;
    // 0.0.0.0 or ::, which reach this very machine rather than a peer.
    bool isUnspecified() const;
    // Dotted IPv4, or IPv6 in its shortest form with its scope after a "%".
    QString toString() const;
    // The socket address of this address at `port`, and its length.
    sockaddr_storage socketAddress(quint16 port, socklen_t& length) const;

private:
    IpAddress() = default;

    sockaddr_storage m_storage{};
};

// Whether `text` is an address literal (see IpAddress::fromText).
bool isIpAddress(const QString& text);

} // namespace kl::platform::net
