#pragma once

#include <QString>

namespace kl::platform::net {

// Why a peer was not reached, or why a connection to it ended without an answer, as the
// transports (TCP channels, HTTP transfers, the ZKTeco client) tell it. Every family says the
// same kind in the same words (see device_common::connectFailureText).
enum class ConnectFailure {
    None,
    // The address is no address at all (a port out of range, "127.0.0.1.5").
    BadAddress,
    NameNotResolved,
    // No route leads to the address: the network is down or the address is on none of it.
    NoRoute,
    // Nothing listens on the port.
    Refused,
    // No answer came within the time-out: a silent peer, or one behind a filter.
    TimedOut,
    // The connection was reset (by the peer or on the way) before an answer came.
    Reset,
    // The peer closed the connection before it answered.
    Closed,
    // The TLS handshake failed or the peer's certificate was refused.
    Tls,
};

// `kind` in the words every family says it in: "Connection refused", "the host name gate.test
// was not found", "no route to 10.1.2.3", "no answer within 5 s" ... `host` is the name or
// address asked for, `timeoutSeconds` the time-out that ran out. Empty for None.
QString connectFailureText(ConnectFailure kind, const QString& host, int timeoutSeconds);

// The kind of a connect() or socket failure with the system's error number `error`; TimedOut
// for one the system gives no reason for.
ConnectFailure connectFailureOfErrno(int error);

} // namespace kl::platform::net
