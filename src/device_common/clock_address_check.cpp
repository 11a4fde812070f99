#include "device_common/clock_address_check.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "model/clock_record.h"

namespace kl::device_common {

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype LongestHostName = 253;
constexpr int HighestPort = 65535;

bool isIPv4Text(const QString& text) {
    static const QRegularExpression dotted(u"^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"_s);
    return dotted.match(text).hasMatch() &&
           QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
}

bool isIPv6Text(QString text) {
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    return QHostAddress(text).protocol() == QAbstractSocket::IPv6Protocol;
}

// Labels of letters, digits, hyphens and underscores (which resolvers take from hosts files),
// the last one not all digits: a name of digits and dots alone is read as an IPv4 address.
bool couldBeHostName(QString text) {
    static const QRegularExpression label(u"^[A-Za-z0-9_-]{1,63}$"_s);
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text.isEmpty() || text.size() > LongestHostName)
        return false;
    const QStringList labels = text.split(u'.');
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return !digits.match(labels.last()).hasMatch();
}

} // namespace

QString unusableAddressReason(const QString& address, const QString& field) {
    const QString text = address.trimmed();
    if (text.isEmpty())
        return u"KVDClock.ini gives this clock no %1"_s.arg(field);
    if (isIPv4Text(text) || isIPv6Text(text) || couldBeHostName(text))
        return {};
    return u"the %1 \"%2\" in KVDClock.ini is no IPv4 or IPv6 address or host name"_s.arg(field,
                                                                                          address);
}

QString unusablePortReason(const QString& port, const QString& field) {
    static const QRegularExpression digits(u"^[0-9]{1,5}$"_s);
    const QString text = port.trimmed();
    if (digits.match(text).hasMatch() && text.toInt() >= 1 && text.toInt() <= HighestPort)
        return {};
    return u"the %1 \"%2\" in KVDClock.ini is no port from 1 to 65535"_s.arg(field, port);
}

QString unusableHttpAddressReason(const model::ClockRecord& clock) {
    const QString reason = unusableAddressReason(clock.IPAddress, u"IP address"_s);
    if (!reason.isEmpty() || clock.RemotePort.isEmpty())
        return reason;
    return unusablePortReason(clock.RemotePort, u"remote port"_s);
}

} // namespace kl::device_common
