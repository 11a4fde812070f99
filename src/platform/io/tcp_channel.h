#pragma once

#include <chrono>

#include <QTcpSocket>

#include "platform/io/link_channel.h"

namespace kl::legacy::link {

// One TCP connection to a legacy clock, for one attempt: connect, send, poll for the reply,
// close. No TLS.
class TcpChannel final : public LinkChannel {
public:
    TcpChannel() = default;
    TcpChannel(const TcpChannel&) = delete;
    TcpChannel& operator=(const TcpChannel&) = delete;

    // Connects to `host`, letting events run, within `wait`. An empty or unspecified address
    // (0.0.0.0 reaches this very machine) is never tried.
    bool connectTo(const QString& host, quint16 port, std::chrono::milliseconds wait);

    bool isOpen() const override;
    bool write(QByteArrayView bytes) override;
    qint64 bytesToWrite() const override { return m_socket.bytesToWrite(); }
    // Also what arrived just before the clock closed the connection.
    QByteArray readAvailable() override { return m_socket.readAll(); }
    void close() override;
    // Closes, letting events run until the connection is down or `wait` has passed.
    void close(std::chrono::milliseconds wait);

    // Why the connection failed or ended, by the socket's error number (1: the clock closed
    // it, 5: timed out); 0 while nothing failed.
    int failureCode() const;

private:
    QTcpSocket m_socket;
};

} // namespace kl::legacy::link
