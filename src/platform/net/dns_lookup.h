#pragma once

#include <QString>
#include <QStringList>

namespace kl::platform::net {

constexpr quint16 DefaultDnsPort = 53;

// Asks DNS servers directly for the A records of `hostName` and returns the address of the
// first A record in the answer's order (CNAME and other records are passed over), as dotted
// decimal text. Empty when the name does not resolve, the answer holds no A record, no
// server answers, or the first A record is 0.0.0.0: on Linux that address reaches this
// machine, so it is never handed out as somebody's address.
//
// `servers` are dotted IPv4 addresses, asked in this order at `port`; entries that are not
// such an address are skipped, and only the first three usable ones are asked (the resolver
// library's limit). An empty list asks the servers the system is configured with, at their
// own port; a list with no usable entry asks nobody. Nothing is cached in between: every
// call sends a query. The call blocks for the resolver's own time-out when no server answers.
QString lookupIPv4(const QString& hostName, const QStringList& servers,
                   quint16 port = DefaultDnsPort);

} // namespace kl::platform::net
