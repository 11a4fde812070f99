#pragma once

#include <QString>

#include "platform/net/dns_lookup.h"
#include "platform/net/echo_probe.h"

namespace kl::base {

class ErrorReporter;

// A clock is reachable for the clock tools when it answers an echo within this many hops.
constexpr int PingHostMaxHops = 3;

// The IPv4 address of `hostName` as dotted text, asked of DNS servers directly every time
// (nothing comes from a cache). `dnsServerList` holds dotted addresses separated by blanks,
// asked in that order at `dnsPort`; empty asks the system's configured servers. Empty text
// when the name does not resolve or has no usable address: callers treat that as "no
// address" and never put 0.0.0.0 in its place. Reports nothing. Ends with empty text as soon
// as `abandonWhen` answers true.
QString strDnsLookup(const QString& hostName, const QString& dnsServerList,
                     quint16 dnsPort = platform::net::DefaultDnsPort,
                     const std::function<bool()>& abandonWhen = {});

// True when the host at the dotted IPv4 `address` answers an echo request within
// PingHostMaxHops hops. A probe that cannot be made at all is reported without a box and
// gives false. Waits until the answer or the time-out while pending events keep running.
bool blnPingHost(ErrorReporter& reporter, const QString& address,
                 const platform::net::EchoOptions& options = {});

} // namespace kl::base
