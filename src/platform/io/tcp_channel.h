#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QString>

#include "platform/event_pump.h"
#include "platform/io/link_channel.h"
#include "platform/net/connect_failure.h"
#include "platform/net/ip_address.h"

namespace kl::platform::io {

// One TCP connection at a time (to a legacy or VF-series clock, to a mail server): connect,
// send, wait for the reply, close. No TLS. The socket is our own, not Qt's: the event loop
// never watches it, so an exchange costs no registration with the loop and every wait sleeps
// on the socket itself (pending events still run between sleeps).
class TcpChannel final : public LinkChannel {
public:
    TcpChannel() = default;
    ~TcpChannel() override;
    TcpChannel(const TcpChannel&) = delete;
    TcpChannel& operator=(const TcpChannel&) = delete;

    // Connects to `host`, letting events run, within `wait`. An empty or unspecified address
    // (0.0.0.0 reaches this very machine) is never tried; a name is looked up by the system's
    // resolver and its addresses are tried in turn. The attempt ends as soon as `abandonWhen`
    // (or the condition of a wait it runs on top of) answers true.
    bool connectTo(const QString& host, quint16 port, std::chrono::milliseconds wait,
                   std::function<bool()> abandonWhen = {});
    // Why the last connectTo failed: the name not resolved, no route, refused (nothing listens
    // on the port), no answer in time ...; None after a connect and after STOP.
    net::ConnectFailure connectFailure() const { return m_connectFailure; }

    // This end's address of the connection; nothing while none is open.
    std::optional<net::IpAddress> localAddress() const;
    // Sends each write at once rather than holding small ones back to join them (TCP_NODELAY):
    // for a peer that answers every small request before it takes the next.
    void sendWithoutDelay();

    bool isOpen() const override { return m_descriptor >= 0; }
    bool send(QByteArrayView bytes, std::chrono::milliseconds wait) override;
    // At most MostReadAtOnce bytes; also what arrived just before the clock closed the
    // connection, which then counts as closed.
    QByteArray readAvailable() override;
    static constexpr qsizetype MostReadAtOnce = 1 << 20;
    void close() override;

    // Waits until `done` answers true or `timeout` has passed, asking it whenever bytes arrive,
    // the connection ends, or pending events have run. Returns its last answer.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Why the connection ended, numbered as Qt's socket errors are, since the number reaches
    // the run log ("Failed Error Code 1": the clock closed it); NoFailure while nothing failed.
    enum FailureCode : int { NoFailure = 0, RemoteHostClosed = 1, TimedOut = 5, NetworkFailed = 7 };
    int failureCode() const { return m_failureCode; }
    // How the connection ended when it failed, as the system tells it: Closed by the peer,
    // Reset, TimedOut ...; None while nothing failed.
    net::ConnectFailure endFailure() const { return m_endFailure; }

private:
    bool connectToAddress(const net::IpAddress& address, quint16 port,
                          std::chrono::milliseconds wait, const AbandonableWait& abandoning);
    void fail(int errorNumber);

    int m_descriptor = -1;
    int m_failureCode = NoFailure;
    net::ConnectFailure m_endFailure = net::ConnectFailure::None;
    net::ConnectFailure m_connectFailure = net::ConnectFailure::None;
};

} // namespace kl::platform::io
