#include "base/network_probes.h"

#include "base/error_reporter.h"
#include "platform/event_pump.h"

namespace kl::base {

QString strDnsLookup(const QString& hostName, const QString& dnsServerList, quint16 dnsPort,
                     const std::function<bool()>& abandonWhen) {
    const QStringList servers = dnsServerList.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (servers.isEmpty() && !dnsServerList.isEmpty())
        return {};
    return platform::net::lookupIPv4(hostName, servers, dnsPort, abandonWhen);
}

bool blnPingHost(ErrorReporter& reporter, const QString& address,
                 const platform::net::EchoOptions& options) {
    // The probe blocks for up to its time-out (the ping program's start and exit on top): it
    // runs on a thread of its own, so the window keeps answering meanwhile.
    const platform::net::EchoResult result = platform::resultWhileEventsTurn(
        [address, options] { return platform::net::probeEcho(address, PingHostMaxHops, options); });
    if (result.outcome == platform::net::EchoOutcome::Failed)
        reporter.subReportError(false, QStringLiteral("basThisApp"),
                                QStringLiteral("blnPingHost(") + address + QLatin1Char(')'),
                                QString(), 0,
                                QStringLiteral("Echo request to ") + address +
                                    QStringLiteral(" failed: ") + result.failure);
    return result.outcome == platform::net::EchoOutcome::Answered;
}

} // namespace kl::base
