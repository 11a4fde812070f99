#pragma once

#include <chrono>

#include <QString>

namespace kl::platform::net {

struct EchoOptions {
    // How long to wait for the answer.
    std::chrono::milliseconds timeout{4000};
    // Skip the raw socket and use the system's ping program, as when the socket is refused.
    bool systemPingOnly = false;
    // The ping program (iputils ping), found on PATH when not a full path.
    QString pingProgram = QStringLiteral("ping");
};

enum class EchoOutcome {
    Answered, // an echo reply came back within the hop limit and the time-out
    NoAnswer, // no reply: unreachable, too many hops away, silent, or not a usable address
    // The probe itself could not be made, or the ping program ended with an error of its own
    // (it treats "Network is unreachable" as one); `failure` says why.
    Failed,
};

struct EchoResult {
    EchoOutcome outcome = EchoOutcome::NoAnswer;
    QString failure;
};

// Sends one ICMP echo request with at most `hopLimit` hops (IP TTL) to the dotted IPv4
// `address` and waits for the reply, blocking, without letting events run. It uses a raw
// socket; when the system refuses one (no CAP_NET_RAW), it runs the system's ping program
// with an argument list instead. Text that is not a dotted address, and 0.0.0.0 (which on
// Linux reaches this machine), give NoAnswer without sending anything.
EchoResult probeEcho(const QString& address, int hopLimit, const EchoOptions& options = {});

} // namespace kl::platform::net
