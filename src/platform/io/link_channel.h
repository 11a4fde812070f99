#pragma once

#include <chrono>

#include <QByteArray>
#include <QByteArrayView>

namespace kl::legacy::link {

// One line to a legacy clock, a serial port or a TCP connection, once it is open: bytes go
// out and come in, nothing more. Opening differs by the kind of line and is the concrete
// class's.
class LinkChannel {
public:
    virtual ~LinkChannel() = default;

    virtual bool isOpen() const = 0;
    // Queues `bytes` for sending; false when the line refused them.
    virtual bool write(QByteArrayView bytes) = 0;
    // Bytes queued and not yet handed to the line.
    virtual qint64 bytesToWrite() const = 0;
    // Everything that has arrived since the last call.
    virtual QByteArray readAvailable() = 0;
    virtual void close() = 0;
};

// Writes `bytes` and lets events run until they have left or `wait` has passed. False when
// the line refused them or they had not left in time.
bool sendAll(LinkChannel& channel, QByteArrayView bytes, std::chrono::milliseconds wait);

} // namespace kl::legacy::link
