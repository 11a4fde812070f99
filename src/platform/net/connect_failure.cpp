/*
 * Turns a kind of connection failure into the words shown for it, and an errno from a socket call
 * into such a kind.
 */
#include "platform/net/connect_failure.h"

#include <cerrno>

namespace kl::platform::net {

QString connectFailureText(ConnectFailure kind, const QString& host, int timeoutSeconds) {
    switch (kind) {
    case ConnectFailure::None:
        return {};
    case ConnectFailure::BadAddress:
        return QStringLiteral("\"%1\" is not a valid address").arg(host);
    case ConnectFailure::NameNotResolved:
        return QStringLiteral("the host name \"%1\" was not found").arg(host);
    case ConnectFailure::NoRoute:
        return QStringLiteral("no route to %1").arg(host);
    case ConnectFailure::Refused:
        // The only message that names no host.
        return QStringLiteral("Connection refused");
    case ConnectFailure::TimedOut:
        return QStringLiteral("no answer within %1 s").arg(timeoutSeconds);
    case ConnectFailure::Reset:
        return QStringLiteral("the connection was reset before an answer came");
    case ConnectFailure::Closed:
        return QStringLiteral("the connection was closed before an answer came");
    case ConnectFailure::Tls:
        return QStringLiteral("the secure connection (TLS) was refused");
    }
    // Reached only for a value outside the named kinds.
    return {};
}

ConnectFailure connectFailureOfErrno(int error) {
    switch (error) {
    case ECONNREFUSED:
        return ConnectFailure::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return ConnectFailure::NoRoute;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
        return ConnectFailure::Reset;
    case EADDRNOTAVAIL:
    case EAFNOSUPPORT:
    case EINVAL:
        return ConnectFailure::BadAddress;
    // Any errno not listed, whatever its cause, is reported as a time-out.
    default:
        return ConnectFailure::TimedOut;
    }
}

} // namespace kl::platform::net
