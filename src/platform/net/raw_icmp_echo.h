#pragma once

#include <chrono>

#include <netinet/in.h>

#include <QString>

namespace kl::platform::net {

enum class RawEchoStatus { Answered, NoAnswer, SocketRefused, Failed };

// One echo request through a raw ICMP socket with IP TTL `hopLimit`, then waits until the
// matching echo reply from `target` arrives or `timeout` passes. SocketRefused when the
// system does not grant a raw socket; Failed (with `failure`) for other system errors.
RawEchoStatus sendRawIcmpEcho(in_addr target, int hopLimit, std::chrono::milliseconds timeout,
                              QString& failure);

} // namespace kl::platform::net
