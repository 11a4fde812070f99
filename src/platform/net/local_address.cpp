/*
 * Tells whether an address belongs to this machine by binding a throwaway datagram socket to it at
 * port 0, which lets the system pick a free port. The socket is closed either way.
 */
#include "platform/net/local_address.h"

#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/ip_address.h"

namespace kl::platform::net {

bool localAddressUsable(const QString& address) {
    const std::optional<IpAddress> host = IpAddress::fromText(address);
    if (!host)
        return false;
    socklen_t length = 0;
    const sockaddr_storage local = host->socketAddress(0, length);
    const int trial = ::socket(local.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (trial < 0)
        return false;
    const bool bound = ::bind(trial, reinterpret_cast<const sockaddr*>(&local), length) == 0;
    ::close(trial);
    return bound;
}

} // namespace kl::platform::net
