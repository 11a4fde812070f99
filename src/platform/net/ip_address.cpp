/*
 * Parses and prints IPv4 and IPv6 addresses held in a sockaddr_storage, so that a parsed address
 * can go to socket calls once socketAddress has set a port on it. fromText takes a fast path for
 * plain digits and dots. Otherwise it reads the trimmed text as IPv6 with an optional scope, or as
 * IPv4 through inet_aton. Both families keep the port at the same offset, and fromSocketAddress
 * and socketAddress rely on this to clear or set it with one write.
 */
#include "platform/net/ip_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace kl::platform::net {

namespace {

std::optional<in6_addr> ipv6Of(const QString& text) {
    in6_addr address{};
    if (::inet_pton(AF_INET6, text.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    return address;
}

// A scope given as a number or as the name of one of this machine's interfaces; 0 (none) for
// a name no interface has.
quint32 scopeOf(const QString& scope) {
    bool numbered = false;
    const quint32 number = scope.toUInt(&numbered);
    // "3" gives 3 and "eth0" gives that interface's index; if_nametoindex gives 0 for a name no
    // interface has.
    return numbered ? number : ::if_nametoindex(scope.toLatin1().constData());
}

// "a.b.c.d" as nearly every clock's address is, read by the system's strict reader straight from
// a copy on the stack, since a download connects for every request. Anything else (blanks, the
// short, octal and hexadecimal forms, IPv6, names) goes the general way.
std::optional<in_addr> plainDottedQuad(QStringView text) {
    std::array<char, INET_ADDRSTRLEN> narrow{};
    if (text.size() >= qsizetype(narrow.size()))
        return std::nullopt;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        if (unit != u'.' && (unit < u'0' || unit > u'9'))
            return std::nullopt;
        narrow[std::size_t(at)] = char(unit);
    }
    in_addr address{};
    // inet_pton takes only four decimal parts, so "127.1" fails here and reaches inet_aton below.
    if (::inet_pton(AF_INET, narrow.data(), &address) != 1)
        return std::nullopt;
    return address;
}

} // namespace

std::optional<IpAddress> IpAddress::fromText(const QString& text) {
    if (const std::optional<in_addr> quad = plainDottedQuad(text)) {
        IpAddress parsed;
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(parsed.m_storage);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr = *quad;
        return parsed;
    }
    // simplified() trims both ends and squeezes inner blanks to single spaces, so any space left
    // over marks a blank inside the text.
    const QString address = text.simplified();
    // Only ASCII, no blank inside: inet_aton would take what follows a blank for a comment.
    if (address.isEmpty() || address.contains(u' ') ||
        std::any_of(address.begin(), address.end(), [](QChar c) { return c.unicode() > 0x7f; }))
        return std::nullopt;
    IpAddress parsed;
    if (address.contains(u':')) {
        // The last '%' splits off the scope: "fe80::1%eth0" gives the bytes of "fe80::1" and the
        // scope "eth0".
        const qsizetype percent = address.lastIndexOf(u'%');
        const std::optional<in6_addr> bytes = ipv6Of(percent < 0 ? address : address.left(percent));
        if (!bytes)
            return std::nullopt;
        auto& ipv6 = reinterpret_cast<sockaddr_in6&>(parsed.m_storage);
        ipv6.sin6_family = AF_INET6;
        ipv6.sin6_addr = *bytes;
        ipv6.sin6_scope_id = percent < 0 ? 0 : scopeOf(address.mid(percent + 1));
        return parsed;
    }
    in_addr bytes{};
    // inet_aton returns 0 on failure and also takes the short and hexadecimal forms, reading
    // "127.1" as 127.0.0.1.
    if (::inet_aton(address.toLatin1().constData(), &bytes) == 0)
        return std::nullopt;
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(parsed.m_storage);
    ipv4.sin_family = AF_INET;
    ipv4.sin_addr = bytes;
    return parsed;
}

std::optional<IpAddress> IpAddress::fromSocketAddress(const sockaddr* address) {
    if (!address)
        return std::nullopt;
    IpAddress parsed;
    if (address->sa_family == AF_INET)
        std::memcpy(&parsed.m_storage, address, sizeof(sockaddr_in));
    else if (address->sa_family == AF_INET6)
        std::memcpy(&parsed.m_storage, address, sizeof(sockaddr_in6));
    else
        return std::nullopt;
    // sin_port and sin6_port share an offset, so this one write clears the port of either family
    // and only the address is kept.
    reinterpret_cast<sockaddr_in&>(parsed.m_storage).sin_port = 0;
    return parsed;
}

IpAddress IpAddress::unmapped() const {
    const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(m_storage);
    if (!isIPv6() || !IN6_IS_ADDR_V4MAPPED(&ipv6.sin6_addr))
        return *this;
    IpAddress ipv4Address;
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(ipv4Address.m_storage);
    ipv4.sin_family = AF_INET;
    std::memcpy(&ipv4.sin_addr, &ipv6.sin6_addr.s6_addr[12], sizeof ipv4.sin_addr);
    return ipv4Address;
}

bool IpAddress::isUnspecified() const {
    if (isIPv4())
        return reinterpret_cast<const sockaddr_in&>(m_storage).sin_addr.s_addr == INADDR_ANY;
    return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(m_storage).sin6_addr);
}

QString IpAddress::toString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (isIPv4()) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(m_storage).sin_addr, text,
                    sizeof text);
        return QString::fromLatin1(text);
    }
    const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(m_storage);
    ::inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text);
    QString shown = QString::fromLatin1(text);
    if (ipv6.sin6_scope_id != 0) {
        char name[IF_NAMESIZE] = {};
        // An index that no interface has is shown as its number instead of a name.
        shown += u'%' + (::if_indextoname(ipv6.sin6_scope_id, name)
                             ? QString::fromLatin1(name)
                             : QString::number(ipv6.sin6_scope_id));
    }
    return shown;
}

sockaddr_storage IpAddress::socketAddress(quint16 port, socklen_t& length) const {
    sockaddr_storage address = m_storage;
    // Both families keep the port at the same place.
    reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
    length = isIPv4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    return address;
}

bool isIpAddress(const QString& text) {
    return IpAddress::fromText(text).has_value();
}

} // namespace kl::platform::net
