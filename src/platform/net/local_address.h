#pragma once

#include <QString>

namespace kl::platform::net {

// True when a socket can be bound to `address` (dotted IPv4 or IPv6 text; "0.0.0.0" is every
// local address) on this machine. Nothing is sent: the trial binds to a free port and closes.
bool localAddressUsable(const QString& address);

} // namespace kl::platform::net
