/*
 * Checks whether the address and port text a clock's settings line holds can name a host and a TCP
 * port, and turns a value that cannot into a sentence naming the field and the text. canNameHost
 * tries three shapes in turn on the trimmed text: a dotted IPv4 address, an IPv6 address with
 * optional brackets, then a host name built from labels. unusableHttpAddressReason runs the
 * address check and, only when a remote port is set, the port check, and gives back the first
 * reason it finds.
 */
#include "device_common/clock_address_check.h"

#include <algorithm>

#include <QList>
#include <QStringView>

#include "base/value_helpers.h"
#include "model/clock_record.h"
#include "platform/net/ip_address.h"

namespace kl::device_common {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype LongestHostName = 253;
constexpr qsizetype LongestLabel = 63;
constexpr int HighestPort = 65535;

// Takes the text by value so that stripping the brackets works on a copy: "[::1]" reaches the
// parser as "::1", while "[::1" keeps its bracket and fails.
bool isIPv6Text(QString text) {
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    const std::optional<platform::net::IpAddress> address =
        platform::net::IpAddress::fromText(text);
    return address && address->isIPv6();
}

// Labels of letters, digits, hyphens and underscores (which resolvers take from hosts files),
// the last one not all digits: a name of digits and dots alone is read as an IPv4 address.
bool isHostNameLabel(QStringView label) {
    return !label.isEmpty() && label.size() <= LongestLabel &&
           std::all_of(label.begin(), label.end(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                      (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
           });
}

// A single trailing dot, as in "host.example.", is dropped first, so "." alone becomes empty and
// fails. Splitting "a..b" yields an empty label, which isHostNameLabel refuses.
bool couldBeHostName(QString text) {
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text.isEmpty() || text.size() > LongestHostName)
        return false;
    const QList<QStringView> labels = QStringView(text).split(u'.');
    return std::all_of(labels.begin(), labels.end(), isHostNameLabel) &&
           !base::isAsciiDigits(labels.last());
}

} // namespace

bool isIPv4Address(const QString& text) {
    // The shape is checked before the platform parser is called, so only four parts of at most
    // three digits each ever reach it; "10.1.2" fails here, and the parser still decides whether a
    // part such as 300 is accepted.
    const QList<QStringView> parts = QStringView(text).split(u'.');
    const bool dotted = parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](auto part) {
                            return part.size() <= 3 && base::isAsciiDigits(part);
                        });
    if (!dotted)
        return false;
    const std::optional<platform::net::IpAddress> address =
        platform::net::IpAddress::fromText(text);
    return address && address->isIPv4();
}

bool canNameHost(const QString& text) {
    const QString trimmed = text.trimmed();
    return isIPv4Address(trimmed) || isIPv6Text(trimmed) || couldBeHostName(trimmed);
}

bool isTcpPort(const QString& text) {
    const QString trimmed = text.trimmed();
    // The length check comes before toInt so that a long run of digits is never converted. "99999"
    // passes the length check but fails the 65535 ceiling, and empty text converts to 0, which
    // fails the floor of 1.
    return trimmed.size() <= 5 && base::isAsciiDigits(trimmed) && trimmed.toInt() >= 1 &&
           trimmed.toInt() <= HighestPort;
}

QString unusableAddressReason(const QString& address, const QString& field) {
    // A value of blanks alone is reported as missing rather than as malformed.
    if (address.trimmed().isEmpty())
        return u"KVDClock.ini gives this clock no %1"_s.arg(field);
    if (canNameHost(address))
        return {};
    return u"the %1 \"%2\" in KVDClock.ini is no IPv4 or IPv6 address or host name"_s.arg(field,
                                                                                          address);
}

QString unusablePortReason(const QString& port, const QString& field) {
    if (isTcpPort(port))
        return {};
    return u"the %1 \"%2\" in KVDClock.ini is no port from 1 to 65535"_s.arg(field, port);
}

QString unusableHttpAddressReason(const model::ClockRecord& clock) {
    const QString reason = unusableAddressReason(clock.IPAddress, u"IP address"_s);
    // RemotePort is tested for emptiness untrimmed, so a port of blanks alone is still checked,
    // and it fails isTcpPort.
    if (!reason.isEmpty() || clock.RemotePort.isEmpty())
        return reason;
    return unusablePortReason(clock.RemotePort, u"remote port"_s);
}

} // namespace kl::device_common
