#pragma once

#include <chrono>
#include <functional>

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
// call sends a query. Pending events run while the servers are asked. The call ends as soon as
// `abandonWhen` (or the condition of an abandonable wait it runs on top of) answers true,
// with empty text; else when the resolver does, after its own time-out when no server answers.
QString lookupIPv4(const QString& hostName, const QStringList& servers,
                   quint16 port = DefaultDnsPort, const std::function<bool()>& abandonWhen = {});

// Where the host names of transfers are looked up (lookUpHost): the name servers `servers`
// (dotted IPv4 addresses) at `port`, as lookupIPv4 asks them; while the list is empty, as it is
// unless set, the system's resolver with its hosts file. For the whole process.
void setNameServers(const QStringList& servers, quint16 port = DefaultDnsPort);

// A host name's addresses as a lookup that its caller may give up found them.
struct HostLookup {
    // Dotted IPv4 or IPv6 text in the resolver's order; empty when the name was not found.
    QStringList addresses;
    // The caller's condition ended the lookup before the resolver did.
    bool abandoned = false;
};

// Looks `host` up (see setNameServers) while pending events run, ending as soon as
// `abandonWhen` (or the condition of an abandonable wait it runs on top of) answers true: a
// resolver waiting on a silent name server holds nobody up. The resolver's work goes on
// elsewhere to its own end, and its answer then goes nowhere. An address is its own answer.
HostLookup lookUpHost(const QString& host, const std::function<bool()>& abandonWhen);

// Looks `host` up with the system's resolver and its hosts file, whatever setNameServers set,
// like lookUpHost otherwise; also ends, as abandoned, once `wait` has passed.
HostLookup lookUpHostBySystem(const QString& host, std::chrono::milliseconds wait,
                              const std::function<bool()>& abandonWhen);

} // namespace kl::platform::net
