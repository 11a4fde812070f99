#pragma once

#include <chrono>

#include <QByteArray>
#include <QByteArrayView>

namespace kl::platform::io {

// One line to a legacy clock, a serial port or a TCP connection, once it is open: bytes go
// out and come in, nothing more. Opening differs by the kind of line and is the concrete
// class's.
class LinkChannel {
public:
    virtual ~LinkChannel() = default;

    virtual bool isOpen() const = 0;
    // Sends `bytes`, letting events run until they have left or `wait` has passed. False when
    // the line refused them or they had not left in time.
    virtual bool send(QByteArrayView bytes, std::chrono::milliseconds wait) = 0;
    // What has arrived since the last call (a channel may hand over a bounded part of it, the
    // rest at the next call).
    virtual QByteArray readAvailable() = 0;
    virtual void close() = 0;
};

} // namespace kl::platform::io
