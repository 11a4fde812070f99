#pragma once

#include <QString>

namespace kl::model {
struct ClockRecord;
}

namespace kl::device_common {

// The address and port a clock's line in KVDClock.ini gives, checked before anything is sent:
// the settings keep whatever text the line holds, so a value typed by hand that cannot be an
// address or a port is said as what it is rather than as a clock that does not answer.

// Whether `text` is a dotted IPv4 address: four parts of one to three digits, each 0 to 255.
bool isIPv4Address(const QString& text);

// Whether `text`, blanks around it not counted, can name a host: an IPv4 or IPv6 address
// ("[...]" around one allowed) or a host name of letters, digits, hyphens and underscores whose
// last label is not all digits, whether or not such a host exists.
bool canNameHost(const QString& text);

// Whether `text`, blanks around it not counted, is a TCP port: a whole number from 1 to 65535
// in at most five digits.
bool isTcpPort(const QString& text);

// Why `address`, the clock's `field` ("IP address", "host name"), cannot name a host: it is
// empty, it is digits and dots but no IPv4 address ("127.0.0.1.5", "300.1.2.3", "10.1.2"), it
// holds a ":" but is no IPv6 address, or it holds a character no host name has. Empty when it
// can be an IPv4 or IPv6 address or a host name, whether or not such a host exists. Blanks
// around the text are not counted, as the connections drop them.
QString unusableAddressReason(const QString& address, const QString& field);

// Why `port`, the clock's `field` ("remote port"), is no TCP port: not a whole number from 1
// to 65535 ("3O01", "99999", "0"). Empty when it is one.
QString unusablePortReason(const QString& port, const QString& field);

// The reason of the first of the clock's IP address and, when one is set, its remote port that
// cannot be one: what a clock reached at "http://<IP address>:<remote port>" cannot be
// reached at. Empty when both can be.
QString unusableHttpAddressReason(const model::ClockRecord& clock);

} // namespace kl::device_common
