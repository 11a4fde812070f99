/*
 * Checks whether a dotted IPv4 address answers an ICMP echo within a hop limit and time-out.
 * probeEcho tries a raw socket first unless told otherwise, and only a refused socket sends it on
 * to runSystemPing. runSystemPing runs ping and maps its exit onto an EchoOutcome.
 */
#include "platform/net/echo_probe.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <QProcess>

#include "platform/net/raw_icmp_echo.h"

namespace kl::platform::net {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds PingStartTimeout = 5s;
// ping ends by itself once its own wait is over; this covers its start-up and exit.
constexpr std::chrono::milliseconds PingExitMargin = 2s;

// iputils ping: one request (-c 1), TTL (-t), wait in whole seconds (-W), numeric (-n),
// summary only (-q). It exits 0 on a reply, 1 on none, 2 on its own errors.
EchoResult runSystemPing(const QString& address, int hopLimit, const EchoOptions& options) {
    // ping waits in whole seconds, so the time-out is rounded up, with one second at least: 1500
    // ms gives 2, and 0 ms gives 1.
    const auto waitSeconds =
        std::max<qint64>(1, std::chrono::ceil<std::chrono::seconds>(options.timeout).count());
    QProcess ping;
    // The channels are merged so that readAll below also holds what ping wrote to its error
    // output.
    ping.setProcessChannelMode(QProcess::MergedChannels);
    ping.start(options.pingProgram,
               {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-c"),
                QStringLiteral("1"), QStringLiteral("-t"), QString::number(hopLimit),
                QStringLiteral("-W"), QString::number(waitSeconds), address});
    if (!ping.waitForStarted(int(PingStartTimeout.count())))
        return {EchoOutcome::Failed,
                QStringLiteral("Cannot start %1: %2").arg(options.pingProgram, ping.errorString())};
    // This is in milliseconds because the margin is: a 2 s wait gives 4000 ms.
    const auto exitWait = std::chrono::seconds(waitSeconds) + PingExitMargin;
    if (!ping.waitForFinished(int(exitWait.count()))) {
        // The process is killed and reaped before returning, and a ping that outlives its own wait
        // counts as no answer.
        ping.kill();
        ping.waitForFinished();
        return {EchoOutcome::NoAnswer, {}};
    }
    if (ping.exitStatus() != QProcess::NormalExit)
        return {EchoOutcome::Failed,
                QStringLiteral("%1 ended abnormally").arg(options.pingProgram)};
    switch (ping.exitCode()) {
    case 0:
        return {EchoOutcome::Answered, {}};
    case 1:
        return {EchoOutcome::NoAnswer, {}};
    default:
        return {EchoOutcome::Failed,
                QStringLiteral("%1 failed: %2")
                    .arg(options.pingProgram, QString::fromLocal8Bit(ping.readAll()).trimmed())};
    }
}

} // namespace

EchoResult probeEcho(const QString& address, int hopLimit, const EchoOptions& options) {
    // inet_pton reads only the full four-part form here, so "127.1" also gives NoAnswer.
    in_addr target{};
    if (inet_pton(AF_INET, address.toLatin1().constData(), &target) != 1 ||
        target.s_addr == htonl(INADDR_ANY))
        return {EchoOutcome::NoAnswer, {}};

    if (!options.systemPingOnly) {
        QString failure;
        switch (sendRawIcmpEcho(target, hopLimit, options.timeout, failure)) {
        case RawEchoStatus::Answered:
            return {EchoOutcome::Answered, {}};
        case RawEchoStatus::NoAnswer:
            return {EchoOutcome::NoAnswer, {}};
        case RawEchoStatus::Failed:
            return {EchoOutcome::Failed, failure};
        case RawEchoStatus::SocketRefused:
            break;
        }
    }
    return runSystemPing(address, hopLimit, options);
}

} // namespace kl::platform::net
