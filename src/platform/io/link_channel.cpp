/*
 * Writes bytes to a channel, then lets events run until its write queue empties or it closes;
 * success needs it still open and emptied.
 */
#include "platform/io/link_channel.h"

#include "platform/event_pump.h"

namespace kl::legacy::link {

bool sendAll(LinkChannel& channel, QByteArrayView bytes, std::chrono::milliseconds wait) {
    if (!channel.write(bytes))
        return false;
    return platform::waitFor([&] { return channel.bytesToWrite() == 0 || !channel.isOpen(); },
                             wait) &&
           channel.isOpen() && channel.bytesToWrite() == 0;
}

} // namespace kl::legacy::link
