#include "platform/net/local_address.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace kl::platform::net {

bool localAddressUsable(const QString& address) {
    QHostAddress host;
    if (!host.setAddress(address.trimmed()))
        return false;
    QUdpSocket socket;
    const bool bound = socket.bind(host, 0);
    socket.close();
    return bound;
}

} // namespace kl::platform::net
